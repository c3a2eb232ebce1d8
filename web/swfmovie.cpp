#include "web/swfmovie.h"

#include "web/avm1.h"
#include "web/lzma.h"

#include <QByteArrayView>

#include <zlib.h>

#include <algorithm>

namespace swfmovie {

// A movie the header lets through must be one the LZMA decoder takes.
static_assert(largestmovie <= largestlzmaoutput);

namespace {

enum tagcode {
    tagend = 0,
    tagshowframe = 1,
    tagdefinebutton = 7,
    tagsetbackgroundcolor = 9,
    tagdoaction = 12,
    tagplaceobject2 = 26,
    tagdefinebutton2 = 34,
    tagdefineedittext = 37,
    tagdefinesprite = 39,
    tagdoinitaction = 59,
    tagfileattributes = 69,
    tagplaceobject3 = 70,
    tagdoabcold = 72,
    tagdoabc = 82,
};

// The first version whose ActionScript has ExternalInterface.
constexpr int bridgeversion = 8;

quint32 u32at(const QByteArray &b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

quint16 u16at(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8));
}

void setu32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

enum class inflated { whole, cut, damaged };

// Inflates the zlib stream IN onto the end of OUT, at most WANT bytes. A
// stream that goes on past WANT is cut there, as its header said; one that
// ends early or whose input runs out keeps what came.
inflated inflateinto(QByteArray &out, QByteArrayView in, qsizetype want)
{
    // Grown a step at a time, so a small movie that claims a large length
    // costs only what it really holds.
    constexpr qsizetype step = qsizetype(1) << 20;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return inflated::damaged;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = uInt(in.size()); // bounded by largestmovie
    const qsizetype start = out.size();
    qsizetype produced = 0;
    int status = Z_OK;
    while (produced < want) {
        const qsizetype room = std::min(step, want - produced);
        out.resize(start + produced + room);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + start + produced);
        z.avail_out = uInt(room);
        status = inflate(&z, Z_NO_FLUSH);
        produced += room - qsizetype(z.avail_out);
        if (status != Z_OK)
            break;
        if (z.avail_out > 0 && z.avail_in == 0)
            break; // input ran out
    }
    out.resize(start + produced);
    if (produced == want && status == Z_OK) {
        // Read a little further, so a whole stream's checksum is checked;
        // what lies past the declared length is dropped.
        char scratch[64];
        z.next_out = reinterpret_cast<Bytef *>(scratch);
        z.avail_out = sizeof scratch;
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_BUF_ERROR || status == Z_OK)
            status = Z_STREAM_END;
    }
    inflateEnd(&z);
    if (status == Z_STREAM_END)
        return inflated::whole;
    if (status == Z_OK || status == Z_BUF_ERROR)
        return inflated::cut;
    return inflated::damaged;
}

struct tagref
{
    int code;
    qsizetype start;  // of the tag header
    qsizetype body;   // of the body
    qsizetype length; // of the body
};

// Calls VISIT for each whole tag in [from, to) and keeps nothing, so a
// timeline of millions of tiny tags costs no memory. VISIT returns false to
// stop. False when a tag runs past the end; END is then where the whole tags
// before it stop.
template <typename Visit>
bool walk(const QByteArray &b, qsizetype from, qsizetype to, Visit visit, qsizetype *end = nullptr)
{
    qsizetype at = from;
    bool whole = false;
    while (at + 2 <= to) {
        const quint16 head = u16at(b, at);
        tagref t{head >> 6, at, at + 2, head & 0x3f};
        if (t.length == 0x3f) {
            if (at + 6 > to)
                break;
            t.length = u32at(b, at + 2);
            t.body = at + 6;
        }
        if (t.length > to - t.body)
            break;
        at = t.body + t.length;
        if (!visit(t) || t.code == tagend) {
            whole = true;
            break;
        }
    }
    // A movie cut short after its last whole tag still plays.
    if (at == to)
        whole = true;
    if (end)
        *end = at;
    return whole;
}

bool hasscript(const QByteArray &b, qsizetype from, qsizetype to, int depth)
{
    bool found = false;
    const bool whole = walk(b, from, to, [&](const tagref &t) {
        switch (t.code) {
        case tagdoaction:
        case tagdoinitaction:
        case tagdefinebutton:
        case tagdefinebutton2:
        case tagdefineedittext:
        case tagplaceobject3:
            found = true;
            break;
        case tagplaceobject2:
            found = t.length > 0 && (quint8(b.at(t.body)) & 0x80);
            break;
        case tagdefinesprite:
            // Too deep or damaged: assume the worst.
            found = depth > 8 || t.length < 4 || hasscript(b, t.body + 4, t.body + t.length, depth + 1);
            break;
        default:
            break;
        }
        return !found;
    });
    return found || !whole;
}

QByteArray tag(int code, const QByteArray &body)
{
    QByteArray out;
    auto u16 = [&out](quint16 v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    if (body.size() < 0x3f) {
        u16(quint16((code << 6) | body.size()));
    } else {
        u16(quint16((code << 6) | 0x3f));
        const quint32 n = quint32(body.size());
        for (int i = 0; i < 4; ++i)
            out.append(char((n >> (8 * i)) & 0xff));
    }
    return out + body;
}

QByteArray doaction(const avm1code &code)
{
    return tag(tagdoaction, code.bytes() + QByteArray(1, '\0'));
}

avm1code target(const QString &level)
{
    avm1code c;
    c.get(level);
    return c;
}

avm1code addcallback(const QString &name, const QStringList &parameters, const avm1code &body)
{
    avm1code c;
    c.function(parameters, body);
    c.pushnull();
    c.pushstring(name);
    c.pushint(3);
    c.get(QStringLiteral("flash"), QStringLiteral("external"));
    c.pushstring(QStringLiteral("ExternalInterface"));
    c.action(avm1code::getmember);
    c.pushstring(QStringLiteral("addCallback"));
    c.action(avm1code::callmethod);
    c.action(avm1code::pop);
    return c;
}

// Registers the frame callbacks for the timeline of LEVEL, once.
avm1code bridge(const QString &level)
{
    const QString comma = QStringLiteral(",");
    avm1code state;
    state.get(level, QStringLiteral("_currentframe"));
    state.pushstring(comma).action(avm1code::add2);
    state.get(level, QStringLiteral("_totalframes")).action(avm1code::add2);
    state.pushstring(comma).action(avm1code::add2);
    state.get(level, QStringLiteral("_framesloaded")).action(avm1code::add2);
    state.action(avm1code::return_);

    avm1code frame;
    frame.get(QStringLiteral("f"));
    avm1code halted, running;
    halted.call(target(level), QStringLiteral("gotoAndStop"), {frame}).action(avm1code::pop);
    running.call(target(level), QStringLiteral("gotoAndPlay"), {frame}).action(avm1code::pop);
    avm1code jump;
    jump.get(QStringLiteral("p")).unless(halted, running);

    avm1code play, stop;
    play.call(target(level), QStringLiteral("play")).action(avm1code::pop);
    stop.call(target(level), QStringLiteral("stop")).action(avm1code::pop);

    avm1code loop;
    loop.get(level).pushstring(QStringLiteral("sunnyleafloop"));
    loop.get(QStringLiteral("b")).action(avm1code::setmember);

    avm1code all;
    all.setvar(QStringLiteral("sunnyleafbridge"), true);
    for (const avm1code &c : {
             addcallback(QString::fromLatin1(statecallback), {}, state),
             addcallback(QString::fromLatin1(gotocallback), {QStringLiteral("f"), QStringLiteral("p")}, jump),
             addcallback(QString::fromLatin1(playcallback), {}, play),
             addcallback(QString::fromLatin1(stopcallback), {}, stop),
             addcallback(QString::fromLatin1(loopcallback), {QStringLiteral("b")}, loop),
         })
        all.append(c);

    // Frame 1 runs again on every pass; register only the first time.
    avm1code guarded;
    guarded.get(QStringLiteral("sunnyleafbridge")).unless(all);
    return guarded;
}

} // namespace

info read(const QByteArray &movie)
{
    info r;
    if (movie.size() < 8) {
        r.error = QStringLiteral("too short for a movie");
        return r;
    }
    const char kind = movie.at(0);
    if ((kind != 'F' && kind != 'C' && kind != 'Z') || movie.at(1) != 'W' || movie.at(2) != 'S') {
        r.error = QStringLiteral("not a movie");
        return r;
    }
    r.compression = kind;
    r.version = quint8(movie.at(3));
    if (movie.size() > largestmovie) {
        r.error = QStringLiteral("larger than %1 MiB").arg(largestmovie >> 20);
        return r;
    }
    const quint32 length = u32at(movie, 4);
    if (length < 8 + 5 + 4) {
        r.error = QStringLiteral("impossible length");
        return r;
    }
    if (length > largestmovie) {
        r.error = QStringLiteral("uncompresses to more than %1 MiB").arg(largestmovie >> 20);
        return r;
    }

    // The uncompressed movie is built in place behind its header.
    QByteArray plain("FWS");
    plain.append(char(r.version));
    plain += QByteArray(4, '\0');
    const QByteArrayView packed = QByteArrayView(movie).sliced(8);
    const qsizetype want = qsizetype(length) - 8;
    if (kind == 'F') {
        plain += packed.first(std::min(want, packed.size()));
    } else if (kind == 'C') {
        if (inflateinto(plain, packed, want) == inflated::damaged) {
            r.error = QStringLiteral("cannot uncompress");
            return r;
        }
    } else {
        if (movie.size() < 17) {
            r.error = QStringLiteral("LZMA header cut short");
            return r;
        }
        if (!lzmadecodeinto(plain, movie.mid(12, 5), packed.sliced(9), want)) {
            r.error = QStringLiteral("cannot uncompress");
            return r;
        }
    }
    if (plain.size() == 8) {
        r.error = QStringLiteral("cannot uncompress");
        return r;
    }
    setu32(plain, 4, quint32(plain.size()));

    const int rectbits = quint8(plain.at(8)) >> 3;
    const qsizetype rectbytes = (5 + 4 * rectbits + 7) / 8;
    r.tagsoffset = 8 + rectbytes + 4;
    if (plain.size() < r.tagsoffset) {
        r.error = QStringLiteral("header cut short");
        return r;
    }
    r.framerate = u16at(plain, 8 + rectbytes) / 256.0;
    r.framecount = u16at(plain, 8 + rectbytes + 2);

    qsizetype wholeend = r.tagsoffset;
    bool anytag = false;
    bool toomany = false;
    const bool whole = walk(plain, r.tagsoffset, plain.size(), [&](const tagref &t) {
        anytag = true;
        if (t.code == tagshowframe) {
            if (++r.showframes > mostframes) {
                toomany = true;
                return false;
            }
        } else if (t.code == tagfileattributes && t.length > 0 && (quint8(plain.at(t.body)) & 0x08)) {
            r.as3 = true;
        } else if (t.code == tagdoabc || t.code == tagdoabcold) {
            r.as3 = true;
        }
        return true;
    }, &wholeend);
    if (toomany) {
        r.error = QStringLiteral("more than %1 frames").arg(mostframes);
        return r;
    }
    if (!whole) {
        // A download cut short still plays as far as it goes.
        r.truncated = true;
        if (!anytag) {
            r.error = QStringLiteral("no whole tag");
            return r;
        }
        plain.truncate(wholeend);
        setu32(plain, 4, quint32(plain.size()));
    }
    r.scripted = hasscript(plain, r.tagsoffset, plain.size(), 0);
    r.plain = plain;
    r.valid = true;
    return r;
}

} // namespace swfmovie

namespace swfmovie {

namespace {

avm1code initloop(bool loop)
{
    // Only the first pass sets the flag; later changes come through the
    // loop callback and must survive the timeline wrapping round.
    avm1code body;
    body.setvar(QStringLiteral("sunnyleafinit"), true);
    body.setvar(QStringLiteral("sunnyleafloop"), loop);
    avm1code c;
    c.get(QStringLiteral("sunnyleafinit")).unless(body);
    return c;
}

avm1code haltunlessloop()
{
    avm1code halt;
    halt.action(avm1code::stop);
    avm1code c;
    c.get(QStringLiteral("sunnyleafloop")).unless(halt);
    return c;
}

// Inserts FIRST before the first ShowFrame and LAST at the start of the last
// frame of the root timeline, and fixes the header's length.
QByteArray insert(const info &m, const QByteArray &first, const QByteArray &last)
{
    qsizetype firstat = -1, lastat = -1;
    int shown = 0;
    bool ended = false;
    walk(m.plain, m.tagsoffset, m.plain.size(), [&](const tagref &t) {
        if (t.code == tagshowframe) {
            if (firstat < 0)
                firstat = t.start;
            if (++shown == m.showframes - 1)
                lastat = t.body + t.length;
        } else if (t.code == tagend) {
            if (firstat < 0)
                firstat = t.start;
            ended = true;
        }
        return true;
    });
    if (firstat < 0)
        firstat = m.plain.size();
    if (lastat < 0)
        lastat = firstat;

    // Pieces of the movie are appended in place: it may be tens of MiB.
    const QByteArrayView plain(m.plain);
    QByteArray out;
    out.reserve(plain.size() + first.size() + last.size() + 2);
    out += plain.first(firstat);
    out += first;
    out += plain.sliced(firstat, lastat - firstat);
    out += last;
    out += plain.sliced(lastat);
    if (!ended)
        out += tag(tagend, {});
    setu32(out, 4, quint32(out.size()));
    return out;
}

QByteArray shell(const info &m, const QString &innerurl)
{
    const int rectbits = quint8(m.plain.at(8)) >> 3;
    const qsizetype rectbytes = (5 + 4 * rectbits + 7) / 8;

    QByteArray out("FWS");
    out.append(char(bridgeversion));
    out += QByteArray(4, '\0');
    out += m.plain.mid(8, rectbytes + 2); // stage and frame rate
    out.append(char(1)).append(char(0));  // one frame
    out += tag(tagfileattributes, QByteArray(4, '\0'));

    walk(m.plain, m.tagsoffset, m.plain.size(), [&](const tagref &t) {
        if (t.code != tagsetbackgroundcolor)
            return true;
        out += QByteArrayView(m.plain).sliced(t.start, t.body + t.length - t.start);
        return false;
    });

    avm1code code = bridge(QStringLiteral("_level1"));
    code.geturl(innerurl, QStringLiteral("_level1"));
    code.action(avm1code::stop);
    out += doaction(code);
    out += tag(tagshowframe, {});
    out += tag(tagend, {});
    setu32(out, 4, quint32(out.size()));
    return out;
}

} // namespace

prepared prepare(const QByteArray &movie, bool loop, const QString &innerurl)
{
    prepared p;
    const info m = read(movie);
    if (!m.valid) {
        p.readable = false;
        p.note = m.error;
        return p;
    }
    p.version = m.version;
    p.framecount = m.framecount > 0 ? m.framecount : m.showframes;
    p.framerate = m.framerate;
    p.as3 = m.as3;
    if (m.as3) {
        p.movie = movie;
        p.note = QStringLiteral("ActionScript 3");
        return p;
    }

    const QByteArray halt = doaction(haltunlessloop());
    if (m.version >= bridgeversion || !m.scripted) {
        // A movie without scripts of its own behaves the same under a newer
        // version number, and only a newer one reaches ExternalInterface.
        avm1code first = initloop(loop);
        first.append(bridge(QStringLiteral("_level0")));
        p.movie = insert(m, doaction(first), halt);
        if (m.version < bridgeversion)
            p.movie[3] = char(bridgeversion);
        p.how = mode::bridged;
        return p;
    }

    // Older scripts keep their own version's rules inside level 1, and the
    // shell around them reaches their timeline.
    p.inner = insert(m, doaction(initloop(loop)), halt);
    p.movie = shell(m, innerurl);
    p.how = mode::wrapped;
    return p;
}

} // namespace swfmovie
