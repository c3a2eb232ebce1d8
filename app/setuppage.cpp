/*
 * The settings dialog: general switches, the rest-time limits with the parent's PIN, and a table
 * of keys. loadsetting fills the form from the store and locks the rest section when a stored PIN
 * is set; typing that PIN into oldpin unlocks it through setrestopen. confirm writes the general
 * settings, writes the rest settings only while unlocked, then writes the autostart entry and the
 * SWF association. The buttons list ties each section button to a page of the stacked widget by
 * position, which showsection relies on.
 */
#include "app/setuppage.h"
#include "ui_setuppage.h"

#include "chrome/accessnames.h"
#include "chrome/dialogpaint.h"
#include "chrome/keymap.h"
#include "library/restpin.h"
#include "platform/desktopfiles.h"
#include "platform/executable.h"
#include "report/trailer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcsetup, "sunnyleaf.setup", QtWarningMsg)

const QString plainstyle = QStringLiteral("QPushButton{border:none;}");
// The highlight of the section now shown; every other button gets the plain style.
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
    // showsection uses a button's position in this list as the page index, so the order here is
    // the page order.
    buttons = {ui->a, ui->b, ui->c, ui->rest};
    // Digits only; fewer than four leave the PIN as it is.
    for (QLineEdit *edit : {ui->pin, ui->oldpin})
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edit));
    // Needs the buttons list filled, since the keys' button is appended after a, b, c and rest.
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
    // Without a readable version the label shows only its caption.
    if (readtrailer(&channel, &version))
        ui->setupversion->setText(tr("软件版本：") + QString::fromLocal8Bit(trailertext(version)));
    else
        ui->setupversion->setText(tr("软件版本："));

    // The dialog opens on the first section whatever was shown last.
    ui->stackedWidget->setCurrentIndex(0);
    // Paired with paintEvent, which draws the frame itself.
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
    // The index must be a valid position in buttons.
    buttons.at(index)->setStyleSheet(selectedstyle);
    ui->stackedWidget->setCurrentIndex(index);
}

void setuppage::on_rest_clicked()
{
    for (QPushButton *button : std::as_const(buttons))
        button->setStyleSheet(plainstyle);
    // The rest section is chosen by its widget rather than by an index.
    ui->rest->setStyleSheet(selectedstyle);
    ui->stackedWidget->setCurrentWidget(ui->page_rest);
}

void setuppage::setrestopen(bool open)
{
    restopen = open;
    // The limits and the new PIN are editable only while the section is open.
    for (QWidget *field : {static_cast<QWidget *>(ui->dailyminutes), static_cast<QWidget *>(ui->breakevery),
                           static_cast<QWidget *>(ui->breakminutes), static_cast<QWidget *>(ui->pin)})
        field->setEnabled(open);
    const bool pinset = restpin::isset(storedpin);
    // Asked for only while there is a PIN to give.
    ui->label_oldpin->setVisible(pinset);
    ui->oldpin->setVisible(pinset);
    // The old PIN is typed only while a PIN is set and the section is still locked; once open the
    // field is disabled.
    ui->oldpin->setEnabled(pinset && !open);
    if (!pinset)
        ui->resthint->setText(QStringLiteral("设置家长密码后，孩子不能自己改这些设置，休息也只有家长能提前结束。"));
    else if (open)
        ui->resthint->setText(QStringLiteral("密码正确，可以修改了。"));
    else
        ui->resthint->setText(QStringLiteral("输入当前家长密码后才能修改。"));
}

void setuppage::on_oldpin_textEdited(const QString &text)
{
    // Nothing is checked before four digits, so each partial entry is silent.
    if (!restpin::wellformed(text))
        return;
    if (restpin::verify(text, storedpin)) {
        setrestopen(true);
        return;
    }
    // A wrong PIN is wiped, so the next try starts empty.
    ui->oldpin->clear();
    ui->resthint->setText(QStringLiteral("密码不对，请再试一次。"));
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
    // The new button and its separator go right after the rest section's line, in that order.
    const int after = ui->leftlayout->indexOf(ui->line_rest) + 1;
    ui->leftlayout->insertWidget(after, keysbutton);
    ui->leftlayout->insertWidget(after + 1, line);
    buttons.append(keysbutton);
    // The index is looked up at click time, from the button's place in the list.
    connect(keysbutton, &QPushButton::clicked, this, [this] { showsection(int(buttons.indexOf(keysbutton))); });

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page_keys"));
    page->setStyleSheet(QStringLiteral("#page_keys{background:#ffffff;}"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(30, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    int row = 0;
    // One row per key entry: the keys in bold on the left, the wrapped description on the right.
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
    // The empty stretch row after the last entry keeps the table at the top.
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

    const restsettings rest = readrest();
    ui->dailyminutes->setValue(rest.rules.dailyminutes);
    ui->breakevery->setValue(rest.rules.breakevery);
    ui->breakminutes->setValue(rest.rules.breakminutes);
    // A PIN is never shown back; both fields start empty.
    ui->pin->clear();
    ui->oldpin->clear();
    storedpin = rest.pin;
    // A stored text that is no hash of ours is no PIN: nothing to ask for.
    setrestopen(!restpin::isset(storedpin));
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
    // Without the parent's PIN the rest time stays as the parent left it.
    if (restopen) {
        restsettings rest;
        rest.rules.dailyminutes = ui->dailyminutes->value();
        rest.rules.breakevery = ui->breakevery->value();
        rest.rules.breakminutes = ui->breakminutes->value();
        // Anything short of four digits leaves rest.pin empty, and writerest then keeps the stored
        // PIN.
        if (restpin::wellformed(ui->pin->text()))
            rest.pin = restpin::hash(ui->pin->text());
        writerest(rest);
    }

    // The system side fails silently: the store keeps what the user chose.
    const userfolders folders = userfolders::current();
    if (!writeautostart(folders, program, values.autorun))
        qCWarning(lcsetup, "the autostart entry could not be written");
    // Either way the result is only logged; nothing is undone in the store.
    const association result = values.linkswf ? associateswf(folders, program) : dissociateswf(folders);
    if (result == association::failed)
        qCWarning(lcsetup, "the SWF association could not be written");
}

void setuppage::paintEvent(QPaintEvent *)
{
    paintdialogframe(this);
}
