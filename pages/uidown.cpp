#include "pages/uidown.h"

#include "chrome/popupdialog.h"

#include "library/downloadfiles.h"
#include "library/downloadtask.h"
#include "library/userlibrary.h"
#include "pages/downloaditem.h"
#include "ui_uidown.h"

#include <QDir>
#include <QVBoxLayout>

uidown::uidown(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::uidown)
{
    ui->setupUi(this);
}

uidown::~uidown()
{
    // The rows' tasks leave the board, which goes with this object.
    qDeleteAll(rows());
    // The messages are windows of their own; they go with the page.
    delete failurebox.data();
    delete folderbox.data();
    delete ui;
}

QList<downloaditem *> uidown::rows() const
{
    QList<downloaditem *> out;
    for (QObject *child : children()) {
        if (auto *row = qobject_cast<downloaditem *>(child))
            out.append(row);
    }
    return out;
}

void uidown::append(downloaditem *row)
{
    // After the last row, before the trailing spacer.
    ui->verticalLayout->insertWidget(ui->verticalLayout->count() - 1, row);
    connect(row, &downloaditem::playrequested, this, &uidown::playrow);
    connect(row, &downloaditem::failed, this, &uidown::tellfailure);
    connect(row, &downloaditem::unopened, this, &uidown::tellfolder);
}

void uidown::tellfailure(const failednotice &notice)
{
    // A closed message has been read: the next one starts afresh.
    if (!failurebox)
        failures.clear();
    failures.append(notice);
    shownotice(failurebox, failuremessage(failures), QString(), this);
}

void uidown::tellfolder(const QString &folder)
{
    shownotice(folderbox, tr("没有能打开文件夹的程序，下载的文件在："), QDir::toNativeSeparators(folder), this);
}

void uidown::loaddownloads()
{
    downloadfiles::removeleftovers();
    for (const ContentItem &item : userlibrary::listdownloads())
        append(new downloaditem(item, true, &tasks));
}

bool uidown::hastask(const QString &url) const
{
    for (downloaditem *row : rows()) {
        if (row->url() == url)
            return true;
    }
    return false;
}

void uidown::queuetask(const ContentItem &item)
{
    auto *row = new downloaditem(item, false, &tasks);
    row->setstate(downloadtask::waiting);
    append(row);
}

void uidown::droptasks(const QString &url)
{
    for (downloaditem *row : rows()) {
        if (row->url() != url)
            continue;
        // A running transfer is cancelled (its slot comes back); anything
        // else is closed as if it had never started: a finished row asks
        // before deleting its file, a waiting one goes.
        if (row->task()->running()) {
            row->task()->cancel();
            continue;
        }
        if (!row->task()->done())
            row->setstate(downloadtask::waiting);
        row->closemission();
    }
}

void uidown::playrow(const QString &name, const QString &url)
{
    tilehost *host = tilehost::current();
    if (!host)
        return;
    emit playerwanted();
    host->setplaylist({{name, url}}, 0);
    host->adplay(0);
}
