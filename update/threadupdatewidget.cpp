/*
 * Drives the update dialog through a chain of stages: the version text, then the notes if a newer
 * program is offered, then the catalogue and its signature, then, unless the program is packaged,
 * the program and its signature, and finally a confirmed swap through a detached shell. Each stage
 * starts one netfetch through fetch, which records it in current. Each finished handler reads
 * current and checks state, and returns if the stage has moved on, so a reply arriving after fail
 * does nothing. Signature and SQLite checks run through offthread::run, and their results are
 * taken only if state still matches. The advertisements check started in the constructor runs
 * outside this chain.
 */
#include "update/threadupdatewidget.h"
#include "ui_threadupdatewidget.h"

#include "chrome/accessnames.h"
#include "chrome/dialogpaint.h"
#include "chrome/popupdialog.h"
#include "net/netfetch.h"
#include "net/netpolicy.h"
#include "platform/endpoints.h"
#include "platform/executable.h"
#include "platform/offthread.h"
#include "platform/packagedinstall.h"
#include "report/trailer.h"
#include "update/catalogueswap.h"
#include "update/releasesignature.h"
#include "update/selfupdate.h"
#include "update/updatecheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// With QtWarningMsg as the default level, the qCInfo lines here stay silent unless logging rules
// enable them.
Q_LOGGING_CATEGORY(lcupdate, "sunnyleaf.update", QtWarningMsg)

// The loading page on the portal host, whose text decides the advertisements.
const QString loadingpage = QStringLiteral("/desk/adm/loading.html");

// Where the catalogue arrives before it is known to be one.
const QString partname = QStringLiteral("Data.tmp.part");
// The name swapcatalogue looks for. A download only reaches it by a rename after its signature and
// SQLite checks pass.
const QString waitingname = QStringLiteral("Data.tmp");

// Only these outcomes abort the check. An HTTP error or an oversized body falls to default, and
// the callers then test ok(): for example, a 404 on the version file becomes "no version" and the
// catalogue step still runs.
bool networkfailure(const netfetch *f)
{
    switch (f->result()) {
    case netfetch::outcome::neterror:
    case netfetch::outcome::timedout:
    case netfetch::outcome::writeerror:
        return true;
    default:
        return false;
    }
}

} // namespace

// programfile defaults to the running executable, and packaged is decided from that file's folder.
// The advertisements request starts here, before run is ever called.
threadupdatewidget::threadupdatewidget(int, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::threadupdatewidget)
    , manager(new netpolicy(this))
    , programfile(ownexecutable())
    , packaged(packagedprogram(QFileInfo(programfile).absolutePath()))
{
    ui->setupUi(this);
    // Sub-window type, frameless, on top: 0x40812.
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(320, 215);
    // The confirm button and the progress bar appear only when a later stage shows them, through
    // swapbutton and the catalogue stage.
    ui->confirm->hide();
    ui->progressBar->hide();
    connect(ui->close1, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->close2, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->confirm, &QPushButton::clicked, this, &threadupdatewidget::confirm);
    // Enter answers as Space does, as in the program's other dialogs.
    ui->confirm->setAutoDefault(true);
    ui->close2->setAutoDefault(true);
    setAccessibleName(QStringLiteral("更新"));
    accessnames::titleclose(ui->close1);
    checkadvertisements();
}

threadupdatewidget::~threadupdatewidget()
{
    // Requests still running go before the manager that holds their replies
    // (children would go in the order they came, the manager first).
    qDeleteAll(findChildren<netfetch *>(Qt::FindDirectChildrenOnly));
    // A catalogue that arrived but was not yet checked goes too.
    if (state == stage::catalogue && cataloguestarted)
        QFile::remove(folderfile(partname));
    delete question;
    delete ui;
}

void threadupdatewidget::setprogram(const QString &path)
{
    // packaged depends on the program's folder, so it is recomputed along with the path.
    programfile = path;
    packaged = packagedprogram(QFileInfo(path).absolutePath());
}

bool threadupdatewidget::working() const
{
    // The three idle states are created (not yet run), done and failed; every other stage counts
    // as work in progress.
    return state != stage::done && state != stage::failed && state != stage::created;
}

void threadupdatewidget::bringforward()
{
    // While a question dialog is held, that dialog is what the user is shown instead of the
    // widget.
    QWidget *front = question ? static_cast<QWidget *>(question) : this;
    front->show();
    front->raise();
    front->activateWindow();
}

QString threadupdatewidget::statustext() const
{
    return ui->check->text();
}

QString threadupdatewidget::checkfailedtext()
{
    return tr("检查更新失败，请稍后重试！");
}

QString threadupdatewidget::programfailedtext()
{
    return tr("主程序下载失败，请稍后重试！");
}

QString threadupdatewidget::problemtext()
{
    return tr("更新出现问题请重试！");
}

QString threadupdatewidget::packagedtext(const QString &version)
{
    return tr("检查到新版本%1，请用系统的软件包管理器更新本程序！").arg(version);
}

void threadupdatewidget::finish(bool)
{
}

netfetch *threadupdatewidget::fetch(const QString &path, qint64 maxbytes)
{
    // Each request is a direct child of this widget, which the destructor relies on. A negative
    // maxbytes leaves netfetch's own deadline and body limit in place, as for the catalogue and
    // program downloads that go to files.
    netfetch *f = manager->get(netkind::update, QUrl(endpoints::updatehost() + path), this);
    if (maxbytes >= 0) {
        // A short text has a minute, not the half hour a program may take.
        f->setdeadline(updatecheck::shortfilems);
        // Short texts: a longer reply is not the file asked for.
        f->setmaxbody(maxbytes);
    }
    // Only the latest request is tracked; the handlers read current and not the sender, and fail
    // aborts only this one.
    current = f;
    return f;
}

QString threadupdatewidget::folderfile(const QString &name) const
{
    // Resolved against the process's current directory, not the program's folder.
    return QDir::current().absoluteFilePath(name);
}

void threadupdatewidget::checkadvertisements()
{
    // This request is never stored in current, so fail never aborts it and the update handlers
    // never see its reply.
    netfetch *f = manager->get(netkind::portal, QUrl(endpoints::portalhost() + loadingpage), this);
    connect(f, &netfetch::finished, this, [this, f] {
        // An error page's text counts too (that is where "404-" comes from);
        // a reply that cannot be fetched has none, which leaves them on.
        const QString text = f->result() == netfetch::outcome::done ? QString::fromUtf8(f->body()) : QString();
        const bool enabled = updatecheck::advertisementsenabled(text);
        qCInfo(lcupdate) << "advertisements" << (enabled ? "on" : "off");
        // deleteLater keeps f valid until this lambda has returned.
        f->deleteLater();
        emit advertisementsdecided(enabled);
    });
}

void threadupdatewidget::run()
{
    // Only the first call starts the chain; any later call finds state already past created.
    if (state != stage::created)
        return;
    state = stage::checking;
    netfetch *f = fetch(updatecheck::versionpath, updatecheck::maxversionbytes);
    connect(f, &netfetch::finished, this, &threadupdatewidget::versionarrived);
}

void threadupdatewidget::versionarrived()
{
    netfetch *f = current;
    if (!f || state != stage::checking)
        return;
    // Deletion is deferred, so f stays readable for the rest of this handler.
    f->deleteLater();
    if (networkfailure(f)) {
        qCWarning(lcupdate).noquote() << "version check failed:" << f->errortext();
        fail(checkfailedtext());
        return;
    }
    // A missing file or an oversized reply is no version.
    versionnew = f->ok() ? updatecheck::versiontext(f->body()) : QString();
    QByteArray channel, running;
    const bool trailer = readtrailer(programfile, &channel, &running);
    offered = updatecheck::newerprogram(versionnew, trailer, running);
    const QString have = QString::fromLocal8Bit(trailertext(running));
    qCInfo(lcupdate).noquote() << "host offers" << versionnew.left(16) << "running" << have
                               << (offered ? "(a newer program)" : "(no program update)");
    // An older release, signed as it may be, is never taken back.
    if (!offered && !versionnew.isEmpty() && versionnew != have)
        qCWarning(lcupdate).noquote() << "the host's version" << versionnew.left(16)
                                      << "is not newer than the running" << have << "or not four numbers: ignored";
    // With nothing offered, notesarrived is called directly. It skips reading current and goes
    // straight on to the catalogue stage.
    if (!offered) {
        notesarrived();
        return;
    }
    netfetch *n = fetch(updatecheck::notespath, updatecheck::maxnotesbytes);
    connect(n, &netfetch::finished, this, &threadupdatewidget::notesarrived);
}

void threadupdatewidget::notesarrived()
{
    if (state != stage::checking)
        return;
    if (offered && current) {
        netfetch *f = current;
        f->deleteLater();
        if (networkfailure(f)) {
            qCWarning(lcupdate).noquote() << "update notes failed:" << f->errortext();
            fail(checkfailedtext());
            return;
        }
        // A missing or failed notes file leaves notelist empty but does not stop the update.
        if (f->ok())
            notelist = updatecheck::notes(f->body());
    }
    state = stage::catalogue;
    ui->progressBar->show();
    // The catalogue download starts only after the configured pause.
    QTimer::singleShot(updatecheck::currentpauses().beforecatalogue, this, &threadupdatewidget::downloaddata);
}

void threadupdatewidget::downloaddata()
{
    // cataloguestarted stops a second start and also tells the destructor that a part file may
    // exist.
    if (state != stage::catalogue || cataloguestarted)
        return;
    cataloguestarted = true;
    ui->check->setText(tr("准备更新列表数据..."));
    const QString part = folderfile(partname);
    // A part file left from an earlier run is removed so the download writes into an empty file.
    QFile::remove(part);
    netfetch *f = fetch(updatecheck::cataloguepath);
    connect(f, &netfetch::progress, this, &threadupdatewidget::updateprogress);
    connect(f, &netfetch::finished, this, &threadupdatewidget::cataloguearrived);
    // Written as it arrives, beside the waiting catalogue, which only a
    // complete and valid one replaces.
    f->writeto(part);
}

void threadupdatewidget::cataloguearrived()
{
    netfetch *f = current;
    if (!f || state != stage::catalogue)
        return;
    f->deleteLater();
    const QString part = folderfile(partname);
    const qint64 size = QFileInfo(part).size();
    if (!f->ok() || size < updatecheck::minimumsize) {
        // Not there, cut short, too big, unwritable or too short: the
        // waiting catalogue stays, and the user hears that this one failed.
        qCWarning(lcupdate).noquote() << "catalogue discarded:" << f->errortext() << "status" << f->status()
                                      << "size" << size;
        QFile::remove(part);
        fail(checkfailedtext());
        return;
    }
    // The signature is fetched only after the catalogue body has arrived whole, and under its own
    // short size limit.
    netfetch *s = fetch(updatecheck::cataloguesignaturepath, updatecheck::maxsignaturebytes);
    connect(s, &netfetch::finished, this, &threadupdatewidget::cataloguesignaturearrived);
}

void threadupdatewidget::cataloguesignaturearrived()
{
    netfetch *f = current;
    if (!f || state != stage::catalogue)
        return;
    f->deleteLater();
    const QString part = folderfile(partname);
    // A missing signature becomes empty, which fails the 64-byte size test in verifyfile, so the
    // catalogue is discarded.
    const QByteArray signature = f->ok() ? f->body() : QByteArray();
    // The signature and SQLite's check each read the whole file: not on
    // this thread.
    offthread::run(
        this,
        [part, signature] {
            // The lambda holds copies of part and signature and touches nothing of the widget. An
            // empty result means both checks passed.
            if (!releasesignature::verifyfile(part, signature))
                return QStringLiteral("its signature (%1 bytes) does not verify against the release key")
                    .arg(signature.size());
            if (!validcatalogue(part))
                return QStringLiteral("it is not a catalogue");
            return QString();
        },
        [this, part](const QString &problem) {
            // If the stage changed while the worker ran, its result is dropped.
            if (state == stage::catalogue)
                cataloguechecked(part, problem);
        });
}

void threadupdatewidget::cataloguechecked(const QString &part, const QString &problem)
{
    const QString waiting = folderfile(waitingname);
    if (!problem.isEmpty()) {
        qCWarning(lcupdate).noquote() << "catalogue discarded:" << problem;
        QFile::remove(part);
        fail(checkfailedtext());
        return;
    }
    // rename(2) replaces an older Data.tmp in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(waiting).constData()) != 0) {
        qCWarning(lcupdate).noquote() << "catalogue not kept: cannot rename" << part;
        QFile::remove(part);
        fail(checkfailedtext());
        return;
    }
    qCInfo(lcupdate) << "catalogue of" << QFileInfo(waiting).size() << "bytes waits for the next quit";
    endcatalogue();
}

void threadupdatewidget::endcatalogue()
{
    // Set here so that a later fail does not emit catalogueended a second time.
    cataloguedone = true;
    if (offered && packaged) {
        announceprogram();
        return;
    }
    if (offered) {
        state = stage::offering;
        shownotes();
        // When the check runs hidden, a dialog asks first. Accepting shows the widget and starts
        // the download after the afterquestion pause; rejecting ends at done, so no download is
        // scheduled.
        if (isHidden()) {
            question = new popupdialog(tr("检查到有更新的版本，更新点确定！"), 2);
            question->setWindowFlags(question->windowFlags() | Qt::WindowStaysOnTopHint);
            question->setAttribute(Qt::WA_DeleteOnClose);
            connect(question, &QDialog::accepted, this, [this] {
                show();
                ui->progressBar->setValue(0);
                QTimer::singleShot(updatecheck::currentpauses().afterquestion, this, &threadupdatewidget::download);
            });
            connect(question, &QDialog::rejected, this, [this] { state = stage::done; });
            question->show();
        } else {
            // When the widget is visible, the download starts after the pause without asking.
            ui->progressBar->setValue(0);
            QTimer::singleShot(updatecheck::currentpauses().beforeprogram, this, &threadupdatewidget::download);
        }
        emit catalogueended();
        return;
    }
    state = stage::done;
    const bool hidden = isHidden();
    emit catalogueended();
    // isHidden is read before the signal, so the choice follows the visibility the widget had
    // before any slot reacted.
    if (hidden) {
        close();
        return;
    }
    swapbutton(ui->close2, ui->confirm);
    ui->check->setText(tr("列表更新完成，当前主程序已是最新版本！"));
}

void threadupdatewidget::shownotes()
{
    // Numbered, in order, under the status line.
    for (int i = 0; i < notelist.size(); ++i) {
        // Numbers start at 1. Each label goes in front of the last two layout items, after the
        // labels already added, so the notes keep their order.
        auto *label = new QLabel(updatecheck::notelabel(i + 1, notelist.at(i)));
        label->setFixedHeight(12);
        ui->contentlayout->insertWidget(ui->contentlayout->count() - 2, label);
    }
}

void threadupdatewidget::announceprogram()
{
    // The program's folder belongs to the package manager: nothing is
    // fetched for it and nothing replaced.
    state = stage::done;
    shownotes();
    const QString text = packagedtext(versionnew);
    qCInfo(lcupdate).noquote() << "program" << versionnew << "left to the package manager";
    const bool hidden = isHidden();
    emit catalogueended();
    if (hidden) {
        // The silent check says it once, and only that.
        question = new popupdialog(text, 1);
        question->setWindowFlags(question->windowFlags() | Qt::WindowStaysOnTopHint);
        question->setAttribute(Qt::WA_DeleteOnClose);
        question->show();
        close();
        return;
    }
    ui->progressBar->hide();
    swapbutton(ui->close2, ui->confirm);
    ui->check->setText(text);
}

void threadupdatewidget::updateprogress(qint64 now, qint64 total)
{
    // A negative value leaves the bar as it is.
    const int value = updatecheck::progressvalue(now, total);
    if (value >= 0)
        ui->progressBar->setValue(value);
}

void threadupdatewidget::download()
{
    // The download runs only from the offering stage, and never for a packaged program.
    if (state != stage::offering || packaged)
        return;
    state = stage::program;
    ui->check->setText(tr("检查到新版本,准备更新主程序..."));
    const QString target = selfupdate::downloadpath(programfile);
    // An earlier leftover download is removed so that writeto starts from an empty file.
    QFile::remove(target);
    netfetch *f = fetch(updatecheck::programpath);
    connect(f, &netfetch::progress, this, &threadupdatewidget::updateprogress);
    connect(f, &netfetch::finished, this, &threadupdatewidget::programarrived);
    f->writeto(target);
}

void threadupdatewidget::programarrived()
{
    netfetch *f = current;
    if (!f || state != stage::program)
        return;
    f->deleteLater();
    const QString target = selfupdate::downloadpath(programfile);
    const qint64 size = QFileInfo(target).size();
    if (!f->ok() || size < updatecheck::minimumsize) {
        qCWarning(lcupdate).noquote() << "program download failed:" << f->errortext() << "status" << f->status()
                                      << "size" << size;
        QFile::remove(target);
        fail(programfailedtext());
        return;
    }
    netfetch *s = fetch(updatecheck::signaturepath, updatecheck::maxsignaturebytes);
    connect(s, &netfetch::finished, this, &threadupdatewidget::signaturearrived);
}

void threadupdatewidget::signaturearrived()
{
    netfetch *f = current;
    if (!f || state != stage::program)
        return;
    f->deleteLater();
    const QString target = selfupdate::downloadpath(programfile);
    // As with the catalogue, a missing signature is empty and cannot verify.
    const QByteArray signature = f->ok() ? f->body() : QByteArray();
    // Tens of megabytes take a tenth of a second to check: not on this thread.
    offthread::run(
        this, [target, version = versionnew, signature] { return releasesignature::verifyprogram(target, version, signature); },
        [this, target, signature](bool verified) {
            if (state == stage::program)
                signaturechecked(target, signature, verified);
        });
}

void threadupdatewidget::signaturechecked(const QString &target, const QByteArray &signature, bool verified)
{
    if (!verified) {
        // Not from us: never run it.
        qCWarning(lcupdate).noquote() << QStringLiteral("program refused: its signature (%1 bytes) does not verify for version %2")
                                             .arg(signature.size())
                                             .arg(versionnew);
        QFile::remove(target);
        fail(problemtext());
        return;
    }
    // Kept for the swap, which checks it once more.
    programsignature = signature;
    qCInfo(lcupdate).noquote() << "program" << versionnew << "verified against the release key";
    offerprogram();
}

// The button that takes the other's place takes its focus too, so Enter and
// Space keep answering the dialog instead of falling back to the window.
void threadupdatewidget::swapbutton(QPushButton *gone, QPushButton *shown)
{
    // Read before the hide, because hiding the focused button moves focus elsewhere.
    const bool hadfocus = gone->hasFocus();
    shown->show();
    gone->hide();
    if (hadfocus || (isActiveWindow() && !focusWidget()))
        shown->setFocus(Qt::OtherFocusReason);
}

void threadupdatewidget::offerprogram()
{
    state = stage::confirming;
    ui->check->setText(tr("点确定将完成主程序更新..."));
    swapbutton(ui->close2, ui->confirm);
    emit confirmoffered();
}

void threadupdatewidget::confirm()
{
    // When there is no program to install, confirm acts as a close button, which is its role once
    // the dialog says everything is up to date.
    if (!offered || packaged) {
        close();
        return;
    }
    // rechecking stops a second click from starting a second check while the first one runs.
    if (state != stage::confirming || rechecking)
        return;
    const QString target = selfupdate::downloadpath(programfile);
    // If either file has gone, the click does nothing and the dialog stays at confirming.
    if (!QFileInfo::exists(target) || !QFileInfo::exists(programfile))
        return;
    // The file may have changed since it was checked: checked again, off
    // this thread like the first time.
    rechecking = true;
    offthread::run(
        this,
        [target, version = versionnew, signature = programsignature] {
            return releasesignature::verifyprogram(target, version, signature);
        },
        [this, target](bool verified) {
            // Cleared before the state test, so the button works again if the stage has moved on.
            rechecking = false;
            if (state == stage::confirming)
                swap(target, verified);
        });
}

void threadupdatewidget::swap(const QString &target, bool verified)
{
    auto problem = [this](const QString &why) {
        qCWarning(lcupdate).noquote() << "swap refused:" << why;
        auto *message = new popupdialog(problemtext(), 1);
        message->setAttribute(Qt::WA_DeleteOnClose);
        message->show();
    };
    if (!verified) {
        // A download that changed after its first check is deleted, so it can never be run.
        QFile::remove(target);
        problem(QStringLiteral("the downloaded program changed after its check"));
        fail(problemtext());
        return;
    }
    QString error;
    if (!selfupdate::appendtrailer(programfile, target, versionnew, &error)) {
        problem(error);
        return;
    }
    // The shell gets this process's own pid; its script kills this process, so nothing after this
    // point may depend on running on.
    if (!selfupdate::startswap(QCoreApplication::applicationPid(), programfile, target)) {
        problem(QStringLiteral("the shell could not be started"));
        fail(problemtext());
        return;
    }
    state = stage::swapping;
    qCInfo(lcupdate) << "swap handed to the shell; this process ends now";
}

void threadupdatewidget::fail(const QString &text)
{
    // Only an unfinished request is aborted; after an abort, the handlers still return early
    // because state becomes failed.
    if (current && !current->isfinished())
        current->abort();
    state = stage::failed;
    ui->check->setText(text);
    // The reverse of the success path: the close button takes the place and the focus of confirm.
    swapbutton(ui->confirm, ui->close2);
    emit failed(text);
    // catalogueended is emitted at most once, whether the catalogue stage ended or this failure
    // cut it short.
    if (!cataloguedone) {
        cataloguedone = true;
        const bool hidden = isHidden();
        emit catalogueended();
        // The silent check stays silent.
        if (hidden)
            close();
    }
}

void threadupdatewidget::paintEvent(QPaintEvent *)
{
    paintdialogframe(this);
}
