#include "pages/downloaditem.h"

#include "chrome/accessnames.h"
#include "chrome/popupdialog.h"
#include "library/downloadfiles.h"
#include "library/downloadtask.h"
#include "library/userlibrary.h"
#include "platform/showinfolder.h"
#include "ui_downloaditem.h"

#include <QDir>
#include <QProgressBar>
#include <QFileInfo>

#include <climits>

downloaditem::downloaditem(const ContentItem &item, bool complete, downloadboard *board, QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::downloaditem)
    , transfer(new downloadtask(item, complete, board, this))
{
    ui->setupUi(this);
    if (complete)
        ui->progressbar->setValue(100);
    ui->pause->setVisible(!complete);
    ui->check->setText(item.name);
    // A queued row is not downloaded yet: no look-up for it, which keeps a
    // queue of hundreds from holding the window.
    if (complete) {
        const ContentItem finished = userlibrary::finddownload(item.url);
        if (finished.name != QLatin1String("error") && QFileInfo(finished.path).isFile())
            ui->volume->setText(downloadfiles::sizetext(QFileInfo(finished.path).size()));
    }

    accessnames::apply(this, {
        {"play", QStringLiteral("播放")},
        {"openfile", QStringLiteral("打开文件夹")},
        {"close", QStringLiteral("删除")},
    });
    // Named by its own text, which follows the row's state.
    ui->pause->setFocusPolicy(Qt::TabFocus);
    // A long name is cut by its column.
    ui->check->setToolTip(item.name);
    nameforaccess();

    connect(ui->close, &QPushButton::clicked, this, &downloaditem::closemission);
    connect(ui->play, &QPushButton::clicked, this, &downloaditem::play);
    connect(ui->openfile, &QPushButton::clicked, this, &downloaditem::openfile);
    connect(ui->pause, &QPushButton::clicked, this, &downloaditem::pauseorcontinue);
    connect(transfer, &downloadtask::pausedchanged, this, &downloaditem::pausedchanged);
    connect(transfer, &downloadtask::sized, this, &downloaditem::headerreceived);
    connect(transfer, &downloadtask::progressed, this, &downloaditem::progress);
    connect(transfer, &downloadtask::finished, this, &downloaditem::finish);
    connect(transfer, &downloadtask::dropped, this, &downloaditem::dropped);
}

downloaditem::~downloaditem()
{
    delete asking;
    // The task goes first: it leaves the scheduler's board and returns its
    // slot while the row is still whole.
    delete transfer;
    delete ui;
}

const ContentItem &downloaditem::item() const
{
    return transfer->item();
}

int downloaditem::state() const
{
    return transfer->state();
}

void downloaditem::setstate(int state)
{
    transfer->setstate(state);
}

void downloaditem::startdownload()
{
    transfer->startdownload();
}

void downloaditem::headerreceived(qint64 length)
{
    ui->volume->setText(downloadfiles::sizetext(length));
    nameforaccess();
}

void downloaditem::nameforaccess()
{
    const QProgressBar *bar = ui->progressbar;
    const QString percent = bar->maximum() > 0
                                ? QString::number(qint64(bar->value() - bar->minimum()) * 100 / (bar->maximum() - bar->minimum()))
                                      + QLatin1Char('%')
                                : QStringLiteral("等待中");
    QString text = ui->check->text();
    if (!ui->volume->text().isEmpty())
        text += QStringLiteral("，") + ui->volume->text();
    text += QStringLiteral("，进度 ") + percent;
    if (accessibleName() != text) {
        setAccessibleName(text);
        ui->progressbar->setAccessibleName(QStringLiteral("下载进度：") + ui->check->text());
    }
}

void downloaditem::progress(qint64 received, qint64 total)
{
    if (total <= 0) {
        ui->progressbar->setMaximum(0);
        return;
    }
    // The bar takes ints: sizes past 2 GiB are counted in coarser steps.
    int shift = 0;
    while ((total >> shift) > INT_MAX)
        shift += 10;
    ui->progressbar->setMaximum(int(total >> shift));
    ui->progressbar->setValue(int(qMin(received, total) >> shift));
    nameforaccess();
}

void downloaditem::finish(const QString &)
{
    ui->progressbar->setMaximum(100);
    ui->progressbar->setValue(100);
    nameforaccess();
    ui->pause->hide();
    emit recorded();
}

void downloaditem::pauseorcontinue()
{
    if (transfer->done())
        return;
    if (transfer->ispaused())
        transfer->resume();
    else
        transfer->pause();
}

void downloaditem::pausedchanged(bool paused, bool triesover)
{
    ui->pause->setText(paused ? tr("继续") : tr("暂停"));
    // The part stays for "继续"; the user still learns why it stopped.
    if (triesover && !causetext(transfer->failure()).isEmpty())
        emit failed({item().name, transfer->failure()});
}

void downloaditem::dropped()
{
    const downloadcause cause = transfer->failure();
    if (!causetext(cause).isEmpty())
        emit failed({item().name, cause});
    leave();
}

void downloaditem::leave()
{
    transfer->withdraw();
    hide();
    setParent(nullptr);
    deleteLater();
}

void downloaditem::closemission()
{
    const ContentItem finished = userlibrary::finddownload(url());
    if (finished.name == QLatin1String("error")) {
        if (transfer->running()) {
            transfer->cancel(); // the task's end takes the row away
        } else if (state() == downloadtask::waiting || state() == downloadtask::paused) {
            transfer->forget();
            leave();
        }
        return;
    }
    // A finished row whose file is gone elsewhere stays as it is.
    if (!QFileInfo(finished.path).isFile() || (asking && asking->isVisible()))
        return;
    delete asking;
    // A window of its own: with a parent the dialog would sit inside the row.
    asking = new popupdialog(QStringLiteral("是否要删除下载文件？"), 2);
    asking->setAttribute(Qt::WA_DeleteOnClose);
    asking->setWindowModality(Qt::ApplicationModal);
    connect(asking, &QDialog::accepted, this, [this, finished] {
        QFile::remove(finished.path);
        userlibrary::removedownload(finished.url);
        leave();
    });
    if (isVisible())
        asking->move(window()->geometry().center() - asking->rect().center());
    asking->show();
}

void downloaditem::play()
{
    emit playrequested(item().name, url());
}

void downloaditem::openfile()
{
    const ContentItem finished = userlibrary::finddownload(url());
    QString file;
    if (finished.name != QLatin1String("error") && QFileInfo(finished.path).isFile())
        file = finished.path;
    const QString folder = file.isEmpty() ? QDir(downloadfiles::folderof(item().cat)).absolutePath()
                                          : QFileInfo(file).absolutePath();
    // The row may be gone by the time the desktop has answered.
    QPointer<downloaditem> row(this);
    showinfolder(file, folder, [row](const QString &unopenedfolder) {
        if (row)
            emit row->unopened(unopenedfolder);
    });
}

void downloaditem::on_play_clicked()
{
}

void downloaditem::on_close_clicked()
{
}
