#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPushButton;
class netfetch;
class netpolicy;
class popupdialog;

namespace Ui {
class threadupdatewidget;
}

// The update dialog: checks the program version against the update host,
// downloads the catalogue as Data.tmp for the next quit when the release key
// signs it, and, when a newer program is offered, downloads it, checks that
// the release key signs it as that version and swaps it in once the user
// confirms. Shown, or hidden until there is a program to
// offer. A program the package manager installed is never replaced: a newer
// one is only announced, to be updated through the package manager, while the
// catalogue is refreshed as always. Every step waits on signals, never in an event loop of its own, and
// every request has the network policy's time limits: a step that fails ends
// the flow with a short text.
class threadupdatewidget : public QWidget
{
    Q_OBJECT

public:
    enum class stage {
        created,      // run() not yet called
        checking,     // version and notes
        catalogue,    // waiting for or fetching the catalogue
        offering,     // the catalogue is done; a program is offered
        program,      // fetching the program and its signature
        confirming,   // "确定" swaps the program in
        swapping,     // the swap has been handed to the shell
        done,         // nothing more to do
        failed,       // a step failed; the text says so
    };

    // The integer is not read.
    explicit threadupdatewidget(int mode = 0, QWidget *parent = nullptr);
    ~threadupdatewidget() override;

    // The program whose trailer is compared and which a new one replaces;
    // the running program unless set. Whether the package manager owns it
    // follows from its folder.
    void setprogram(const QString &path);
    QString program() const { return programfile; }
    bool packagedinstall() const { return packaged; }

    stage currentstage() const { return state; }
    // A step is still to come or under way.
    bool working() const;
    bool programupdate() const { return offered; }
    QString version() const { return versionnew; }
    QStringList notes() const { return notelist; }
    // The status line.
    QString statustext() const;
    // To the front: the question about a program when it is still open,
    // the dialog otherwise.
    void bringforward();

    // The failure texts.
    static QString checkfailedtext();
    static QString programfailedtext();
    static QString problemtext();
    // A newer program for a packaged install: the package manager updates it.
    static QString packagedtext(const QString &version);

    Ui::threadupdatewidget *ui;

signals:
    // From the portal's loading page: whether advertisements come before playback.
    void advertisementsdecided(bool enabled);
    // The catalogue step is over (done, discarded or failed): the window's
    // update button works again.
    void catalogueended();
    // "确定" is offered for the program swap.
    void confirmoffered();
    // The flow ended on a failure, with the text shown.
    void failed(const QString &text);

public slots:
    // Kept for its place among the slots; it has no effect.
    void finish(bool);
    void downloaddata();
    void download();
    void updateprogress(qint64 now, qint64 total);
    void run();
    void confirm();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void swapbutton(QPushButton *gone, QPushButton *shown);
    void checkadvertisements();
    void versionarrived();
    void notesarrived();
    void cataloguearrived();
    void cataloguesignaturearrived();
    void cataloguechecked(const QString &part, const QString &problem);
    void programarrived();
    void signaturearrived();
    void signaturechecked(const QString &target, const QByteArray &signature, bool verified);
    // After "确定", the program checked once more: in place of the running one.
    void swap(const QString &target, bool verified);
    void endcatalogue();
    void offerprogram();
    void announceprogram();
    void shownotes();
    void fail(const QString &text);
    netfetch *fetch(const QString &path, qint64 maxbytes = -1);
    QString folderfile(const QString &name) const;

    netpolicy *manager = nullptr;
    QPointer<netfetch> current;
    bool offered = false;
    QString versionnew;
    QStringList notelist;
    stage state = stage::created;
    // "确定" was pressed and the program is being checked once more.
    bool rechecking = false;
    bool cataloguestarted = false;
    bool cataloguedone = false;
    QString programfile;
    bool packaged = false;
    // The offered program's signature, checked again just before the swap.
    QByteArray programsignature;
    QPointer<popupdialog> question;
};
