/*
 * Builds ActionScript byte code by appending to one byte array. Simple actions are single opcode
 * bytes, while record writes an opcode, a little-endian 16-bit body length and the body. The push
 * helpers put a type byte before each value. unless, function and call splice in avm1code pieces
 * that are already assembled, so those pieces must be complete when passed in: their sizes become
 * jump offsets and lengths.
 */
#include "web/avm1.h"

namespace {

void appendu16(QByteArray &out, quint16 value)
{
    // Low byte first: 0x1234 is written as 34 12.
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void appendstring(QByteArray &out, const QString &text)
{
    out += text.toUtf8();
    // Every string in the byte code is UTF-8 followed by a NUL.
    out.append('\0');
}

enum recordop : quint8 {
    actgeturl = 0x83,
    actpush = 0x96,
    actjump = 0x99,
    actdefinefunction = 0x9b,
    actif = 0x9d,
};

} // namespace

avm1code &avm1code::record(quint8 op, const QByteArray &body)
{
    code.append(char(op));
    // The length counts only the body, not the three header bytes.
    appendu16(code, quint16(body.size()));
    code += body;
    return *this;
}

avm1code &avm1code::action(op value)
{
    code.append(char(value));
    return *this;
}

avm1code &avm1code::pushstring(const QString &text)
{
    // The leading byte is the push type: 0 for a string here; the helpers below use 7 for an
    // integer, 5 for a boolean and 2 for null.
    QByteArray body(1, '\0');
    appendstring(body, text);
    return record(actpush, body);
}

avm1code &avm1code::pushint(qint32 value)
{
    QByteArray body(1, '\x07');
    // Four bytes, least significant first: -1 gives ff ff ff ff.
    for (int i = 0; i < 4; ++i)
        body.append(char((quint32(value) >> (8 * i)) & 0xff));
    return record(actpush, body);
}

avm1code &avm1code::pushbool(bool value)
{
    QByteArray body(1, '\x05');
    body.append(char(value ? 1 : 0));
    return record(actpush, body);
}

avm1code &avm1code::pushnull()
{
    return record(actpush, QByteArray(1, '\x02'));
}

avm1code &avm1code::geturl(const QString &url, const QString &target)
{
    QByteArray body;
    appendstring(body, url);
    appendstring(body, target);
    return record(actgeturl, body);
}

avm1code &avm1code::setvar(const QString &name, bool value)
{
    pushstring(name);
    pushbool(value);
    return action(setvariable);
}

avm1code &avm1code::get(const QString &name, const QString &member)
{
    pushstring(name);
    action(getvariable);
    if (!member.isEmpty()) {
        pushstring(member);
        action(getmember);
    }
    return *this;
}

avm1code &avm1code::unless(const avm1code &body, const avm1code &otherwise)
{
    // If jumps when the popped value is true: over the body (and the jump
    // that skips the other branch) straight to the other branch.
    avm1code jumpover;
    // Without another branch the jump is left out, so the If offset is the body's size alone.
    if (otherwise.size() > 0) {
        QByteArray offset;
        appendu16(offset, quint16(otherwise.size()));
        jumpover.record(actjump, offset);
    }
    QByteArray offset;
    // Example: a 10-byte body and a 4-byte otherwise make jumpover 5 bytes (opcode, length,
    // offset), so If skips 15 bytes and lands on otherwise.
    appendu16(offset, quint16(body.size() + jumpover.size()));
    record(actif, offset);
    code += body.code;
    code += jumpover.code;
    code += otherwise.code;
    return *this;
}

avm1code &avm1code::function(const QStringList &parameters, const avm1code &body)
{
    QByteArray head;
    // The empty name makes the function anonymous; the body size follows the parameter names, and
    // the body comes straight after the record.
    appendstring(head, QString());
    appendu16(head, quint16(parameters.size()));
    for (const QString &p : parameters)
        appendstring(head, p);
    appendu16(head, quint16(body.size()));
    record(actdefinefunction, head);
    code += body.code;
    return *this;
}

avm1code &avm1code::call(const avm1code &object, const QString &method, const QList<avm1code> &args)
{
    // Arguments go last to first so the first ends nearest the top, then the count, the object and
    // the method name, the order callmethod pops them in.
    for (qsizetype i = args.size() - 1; i >= 0; --i)
        code += args.at(i).code;
    pushint(qint32(args.size()));
    code += object.code;
    pushstring(method);
    return action(callmethod);
}
