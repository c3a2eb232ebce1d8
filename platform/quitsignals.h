#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT (a desktop logout, a closed terminal,
// Ctrl-C) into the Qt signal `received` on the thread that installed them, so
// the program leaves through its normal quit road instead of dying mid-way.
// The handler only writes the signal's number into a socket pair; everything
// else happens in the event loop. One object at a time may be installed.
class quitsignals : public QObject
{
    Q_OBJECT

public:
    explicit quitsignals(QObject *parent = nullptr);
    // Puts back the handlers that were there before install().
    ~quitsignals() override;

    // False when the socket pair or a handler could not be set up (or another
    // object is installed already); the signals then keep their old handling.
    bool install();

signals:
    void received(int signalnumber);

private:
    void drain();

    QSocketNotifier *notifier = nullptr;
    bool installed = false;
};
