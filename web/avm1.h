#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Assembles ActionScript 1/2 byte code for the action blocks inserted into
// movies. Only what those blocks need.
class avm1code
{
public:
    enum op : quint8 {
        end = 0x00,
        play = 0x06,
        stop = 0x07,
        not_ = 0x12,
        pop = 0x17,
        getvariable = 0x1c,
        setvariable = 0x1d,
        return_ = 0x3e,
        add2 = 0x47,
        equals2 = 0x49,
        getmember = 0x4e,
        setmember = 0x4f,
        callmethod = 0x52,
    };

    avm1code &action(op code);
    avm1code &pushstring(const QString &text);
    avm1code &pushint(qint32 value);
    avm1code &pushbool(bool value);
    avm1code &pushnull();
    avm1code &geturl(const QString &url, const QString &target);

    // name = value, on the timeline that runs the block.
    avm1code &setvar(const QString &name, bool value);
    // Pushes the value of a variable, or of a member of it when member is set.
    avm1code &get(const QString &name, const QString &member = {});
    // Pops a condition; runs BODY when it is false, ELSE_ otherwise.
    avm1code &unless(const avm1code &body, const avm1code &otherwise = {});
    // Pushes an anonymous function object with the given parameters.
    avm1code &function(const QStringList &parameters, const avm1code &body);
    // object.method(arguments...) where the code in ARGS pushes the argument
    // values first to last and OBJECT pushes the object; leaves the result.
    avm1code &call(const avm1code &object, const QString &method, const QList<avm1code> &args = {});

    avm1code &append(const avm1code &other)
    {
        code += other.code;
        return *this;
    }

    const QByteArray &bytes() const { return code; }
    qsizetype size() const { return code.size(); }

private:
    avm1code &record(quint8 code, const QByteArray &body);
    QByteArray code;
};
