// GLib's headers first: they name struct members after Qt's keywords.
#include <gst/gst.h>

#include "platform/medianetwork.h"

#include <QLoggingCategory>

#include <cstring>

namespace {

Q_LOGGING_CATEGORY(medialog, "sunnyleaf.player", QtWarningMsg)

// A tracer of our own: the framework's supported way of seeing every element
// it makes from a factory, on whichever of its threads makes it.
GType confinertype()
{
    static const GType type = g_type_register_static_simple(GST_TYPE_TRACER, "SunnyleafMediaConfiner",
                                                            sizeof(GstTracerClass), nullptr, sizeof(GstTracer),
                                                            nullptr, GTypeFlags(0));
    return type;
}

// The HTTP sources (souphttpsrc, and curlhttpsrc where it is installed) each
// have this switch; the request they are made for is then the only one they
// send, and a 3xx answer is an error like a 404.
void elementnew(GstTracer *, GstClockTime, GstElement *element)
{
    GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "automatic-redirect");
    if (spec && spec->value_type == G_TYPE_BOOLEAN && (spec->flags & G_PARAM_WRITABLE))
        g_object_set(element, "automatic-redirect", FALSE, nullptr);
}

// An HLS playlist or a DASH or Smooth Streaming manifest served as a track
// would have its demuxer fetch whatever the index names, from any host. A
// factory ranked below "marginal" is never picked when a body's type is
// found, so such a body finds no demuxer and the track fails.
int demoteadaptivedemuxers()
{
    int demoted = 0;
    GList *demuxers = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DEMUXER, GST_RANK_NONE);
    for (GList *item = demuxers; item; item = item->next) {
        GstElementFactory *factory = GST_ELEMENT_FACTORY(item->data);
        const gchar *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        if (klass && std::strstr(klass, "Adaptive")) {
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
            ++demoted;
        }
    }
    gst_plugin_feature_list_free(demuxers);
    return demoted;
}

bool confine()
{
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        qCWarning(medialog, "the media framework did not start: %s", error ? error->message : "no reason given");
        g_clear_error(&error);
        return false;
    }
    const int demoted = demoteadaptivedemuxers();
    // Kept for the life of the process; the hook holds it too. Attached
    // before any pipeline runs, as a tracer added at run time must be.
    GstTracer *confiner = GST_TRACER(gst_object_ref_sink(g_object_new(confinertype(), nullptr)));
    gst_tracing_register_hook(confiner, "element-new", G_CALLBACK(elementnew));
    qCInfo(medialog, "media sources follow no redirects; %d adaptive stream demuxers set aside", demoted);
    return true;
}

} // namespace

bool confinemedianetwork()
{
    static const bool confined = confine();
    return confined;
}
