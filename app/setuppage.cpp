#include "app/setuppage.h"
#include "ui_setuppage.h"

#include "chrome/accessnames.h"
#include "chrome/dialogpaint.h"
#include "chrome/keymap.h"
#include "platform/desktopfiles.h"
#include "platform/executable.h"
#include "report/trailer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcsetup, "sunnyleaf.setup", QtWarningMsg)

const QString plainstyle = QStringLiteral("QPushButton{border:none;}");
const QString selectedstyle = QStringLiteral("QPushButton{border:none;background:#63b5ed}");

} // namespace

setuppage::setuppage(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::setuppage)
    , program(ownexecutable())
{
    ui->setupUi(this);
    setModal(true);
    setFixedSize(600, 400);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    buttons = {ui->a, ui->b, ui->c};
    addkeyssection();
    setAccessibleName(QStringLiteral("软件设置"));
    accessnames::titleclose(ui->close);
    // Reached by Tab and pressed with Space; Enter is not theirs.
    for (QPushButton *button : std::as_const(buttons)) {
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
    }

    connect(ui->no, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->close, &QPushButton::clicked, this, &QDialog::reject);
    // One click: the dialog closes, then the settings are written.
    connect(ui->yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->yes, &QPushButton::clicked, this, &setuppage::confirm);

    QByteArray channel, version;
    if (readtrailer(&channel, &version))
        ui->setupversion->setText(tr("软件版本：") + QString::fromLocal8Bit(trailertext(version)));
    else
        ui->setupversion->setText(tr("软件版本："));

    ui->stackedWidget->setCurrentIndex(0);
    setAttribute(Qt::WA_TranslucentBackground);
}

setuppage::~setuppage()
{
    delete ui;
}

void setuppage::showsection(int index)
{
    for (QPushButton *button : std::as_const(buttons))
        button->setStyleSheet(plainstyle);
    buttons.at(index)->setStyleSheet(selectedstyle);
    ui->stackedWidget->setCurrentIndex(index);
}

void setuppage::addkeyssection()
{
    keysbutton = new QPushButton(QStringLiteral("快捷键"));
    keysbutton->setObjectName(QStringLiteral("keys"));
    keysbutton->setFixedHeight(28);
    keysbutton->setStyleSheet(QStringLiteral("border:none;"));
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#a8c4e0;"));
    const int after = ui->leftlayout->indexOf(ui->line_3) + 1;
    ui->leftlayout->insertWidget(after, keysbutton);
    ui->leftlayout->insertWidget(after + 1, line);
    buttons.append(keysbutton);
    connect(keysbutton, &QPushButton::clicked, this, [this] { showsection(3); });

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page_keys"));
    page->setStyleSheet(QStringLiteral("#page_keys{background:#ffffff;}"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(30, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    int row = 0;
    for (const keymap::row &entry : keymap::rows()) {
        auto *keys = new QLabel(entry.keys);
        keys->setStyleSheet(QStringLiteral("font-weight:bold;"));
        auto *what = new QLabel(entry.what);
        what->setWordWrap(true);
        // Read as one line: the keys, then what they do.
        keys->setAccessibleName(entry.keys + QStringLiteral("：") + entry.what);
        what->setAccessibleName(entry.keys + QStringLiteral("：") + entry.what);
        grid->addWidget(keys, row, 0, Qt::AlignTop);
        grid->addWidget(what, row, 1, Qt::AlignTop);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    ui->stackedWidget->addWidget(page);
}

void setuppage::on_a_clicked()
{
    showsection(0);
}

void setuppage::on_b_clicked()
{
    showsection(1);
}

void setuppage::on_c_clicked()
{
    showsection(2);
}

void setuppage::loadsetting()
{
    const storedsettings values = readsettings();
    ui->autorun->setChecked(values.autorun);
    ui->linkswf->setChecked(values.linkswf);
    ui->quitmode->setChecked(values.quitmode);
    ui->updatecheck->setChecked(values.updatecheck);
    // A stored 0 (or nothing) shows as the spin box's minimum.
    ui->downthread->setValue(values.downthread);
}

storedsettings setuppage::formvalues() const
{
    storedsettings values;
    values.autorun = ui->autorun->isChecked();
    values.linkswf = ui->linkswf->isChecked();
    values.quitmode = ui->quitmode->isChecked();
    values.updatecheck = ui->updatecheck->isChecked();
    values.downthread = ui->downthread->value();
    return values;
}

void setuppage::confirm()
{
    const storedsettings values = formvalues();
    writesettings(values);

    // The system side fails silently: the store keeps what the user chose.
    const userfolders folders = userfolders::current();
    if (!writeautostart(folders, program, values.autorun))
        qCWarning(lcsetup, "the autostart entry could not be written");
    const association result = values.linkswf ? associateswf(folders, program) : dissociateswf(folders);
    if (result == association::failed)
        qCWarning(lcsetup, "the SWF association could not be written");
}

void setuppage::paintEvent(QPaintEvent *)
{
    paintdialogframe(this);
}
