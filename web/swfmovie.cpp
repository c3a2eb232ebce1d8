#include "web/swfmovie.h"

#include "web/avm1.h"
#include "web/lzma.h"

#include <QList>

namespace swfmovie {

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

struct tagref
{
    int code;
    qsizetype start;  // of the tag header
    qsizetype body;   // of the body
    qsizetype length; // of the body
};

// Walks the tags in [from, to); false when a tag runs past the end (TAGS
// then holds the whole ones before it).
bool walk(const QByteArray &b, qsizetype from, qsizetype to, QList<tagref> &tags)
{
    qsizetype at = from;
    while (at + 2 <= to) {
        const quint16 head = u16at(b, at);
        tagref t{head >> 6, at, at + 2, head & 0x3f};
        if (t.length == 0x3f) {
            if (at + 6 > to)
                return false;
            t.length = u32at(b, at + 2);
            t.body = at + 6;
        }
        if (t.body + t.length > to)
            return false;
        tags.append(t);
        at = t.body + t.length;
        if (t.code == tagend)
            return true;
    }
    // A movie cut short after its last whole tag still plays.
    return at == to;
}

bool hasscript(const QByteArray &b, const QList<tagref> &tags, int depth)
{
    for (const tagref &t : tags) {
        switch (t.code) {
        case tagdoaction:
        case tagdoinitaction:
        case tagdefinebutton:
        case tagdefinebutton2:
        case tagdefineedittext:
        case tagplaceobject3:
            return true;
        case tagplaceobject2:
            if (t.length > 0 && (quint8(b.at(t.body)) & 0x80))
                return true;
            break;
        case tagdefinesprite: {
            QList<tagref> inner;
            if (depth > 8 || t.length < 4 || !walk(b, t.body + 4, t.body + t.length, inner)
                || hasscript(b, inner, depth + 1))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return false;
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
    const quint32 length = u32at(movie, 4);
    // Far beyond any real movie: a damaged header, not worth the memory.
    constexpr quint32 largest = 256u << 20;
    if (length < 8 + 5 + 4 || length > largest) {
        r.error = QStringLiteral("impossible length");
        return r;
    }

    QByteArray body;
    if (kind == 'F') {
        body = movie.mid(8, qsizetype(length) - 8);
    } else if (kind == 'C') {
        QByteArray zlib(4, '\0');
        const quint32 n = length - 8;
        for (int i = 0; i < 4; ++i)
            zlib[i] = char((n >> (8 * (3 - i))) & 0xff);
        zlib += movie.mid(8);
        body = qUncompress(zlib);
    } else {
        if (movie.size() < 17) {
            r.error = QStringLiteral("LZMA header cut short");
            return r;
        }
        body = lzmadecode(movie.mid(12, 5), movie.mid(17), qsizetype(length) - 8);
    }
    if (body.isEmpty()) {
        r.error = QStringLiteral("cannot uncompress");
        return r;
    }

    QByteArray plain("FWS");
    plain.append(char(r.version));
    plain += QByteArray(4, '\0');
    plain += body;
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

    QList<tagref> tags;
    if (!walk(plain, r.tagsoffset, plain.size(), tags)) {
        // A download cut short still plays as far as it goes.
        r.truncated = true;
        if (tags.isEmpty()) {
            r.error = QStringLiteral("no whole tag");
            return r;
        }
        plain.truncate(tags.last().body + tags.last().length);
        setu32(plain, 4, quint32(plain.size()));
    }
    for (const tagref &t : tags) {
        if (t.code == tagshowframe)
            ++r.showframes;
        else if (t.code == tagfileattributes && t.length > 0 && (quint8(plain.at(t.body)) & 0x08))
            r.as3 = true;
        else if (t.code == tagdoabc || t.code == tagdoabcold)
            r.as3 = true;
    }
    r.scripted = hasscript(plain, tags, 0);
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
    QList<tagref> tags;
    walk(m.plain, m.tagsoffset, m.plain.size(), tags);
    qsizetype firstat = -1, lastat = -1;
    int shown = 0;
    for (const tagref &t : tags) {
        if (t.code == tagshowframe) {
            if (firstat < 0)
                firstat = t.start;
            if (++shown == m.showframes - 1)
                lastat = t.body + t.length;
        } else if (t.code == tagend && firstat < 0) {
            firstat = t.start;
        }
    }
    if (firstat < 0)
        firstat = m.plain.size();
    if (lastat < 0)
        lastat = firstat;

    QByteArray out = m.plain.left(firstat) + first;
    if (lastat == firstat) {
        out += last;
        out += m.plain.mid(firstat);
    } else {
        out += m.plain.mid(firstat, lastat - firstat);
        out += last;
        out += m.plain.mid(lastat);
    }
    if (tags.isEmpty() || tags.last().code != tagend)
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

    QList<tagref> tags;
    walk(m.plain, m.tagsoffset, m.plain.size(), tags);
    for (const tagref &t : tags) {
        if (t.code == tagsetbackgroundcolor) {
            out += m.plain.mid(t.start, t.body + t.length - t.start);
            break;
        }
    }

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
