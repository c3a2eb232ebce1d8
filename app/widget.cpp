#include "app/widget.h"
#include "ui_widget.h"

#include "library/userlibrary.h"
#include "platform/processwide.h"
#include "report/trailer.h"

#include <QBitmap>
#include <QDebug>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>

namespace {

// Tool key -> the picture name of its sprite under :/res/toolbutton/.
const char *const toolpictures[][2] = {
    {"toolplay", "curplay"},
    {"toolpage", "jinpin"},
    {"toolyinyue", "yinyue"},
    {"toolgushi", "gushi"},
    {"toolzhishi", "zhishi"},
    {"toolyouxi", "youxi"},
    {"toolxiazai", "xiazai"},
};

} // namespace

Widget *mainwindow = nullptr;

Widget::Widget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Widget)
{
    ui->setupUi(this);

    setWindowTitle(tr("阳光叶儿歌播放器"));
    setWindowFlags(Qt::FramelessWindowHint);
    setMinimumSize(930, 700);
    setMouseTracking(true);

    // Centre on the whole desktop with the size asked for; the minimum height
    // turns 680 into 700.
    resize(930, 680);
    if (QScreen *screen = this->screen()) {
        const QRect desktop = screen->virtualGeometry();
        move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
    }

    mainwindow = this;

    categorymap = {
        {"jinpin", ui->jinpinhead},
        {"shoucang", ui->shoucanghead},
        {"xiazai", ui->xiazaihead},
        {"yinyue", ui->yinyue},
        {"sunnyleaf", ui->sunnyleafhead},
        {"tongyao", ui->tongyaohead},
        {"yingwen", ui->yingwenhead},
        {"dongman", ui->dongmanhead},
        {"liuxin", ui->liuxinhead},
        {"hanguo", ui->hanguohead},
        {"gushi", ui->gushi},
        {"tonghua", ui->tonghuahead},
        {"yuyan", ui->yuyanhead},
        {"shuiqian", ui->shuiqianhead},
        {"chengyu", ui->chengyuhead},
        {"youxi", ui->youxi},
        {"yizhi", ui->yizhihead},
        {"huanzhuang", ui->huanzhuanghead},
        {"tianse", ui->tiansehead},
        {"shizi", ui->shizihead},
        {"zhaocha", ui->zhaochahead},
        {"yinpin", ui->yinpin},
        {"daquan", ui->daquanhead},
        {"eryue", ui->eryuehead},
        {"ershi", ui->ershihead},
    };
    toolmap = {
        {"toolplay", ui->toolplay},
        {"toolpage", ui->toolpage},
        {"toolyinyue", ui->toolyinyue},
        {"toolgushi", ui->toolgushi},
        {"toolzhishi", ui->toolzhishi},
        {"toolyouxi", ui->toolyouxi},
        {"toolxiazai", ui->toolxiazai},
    };

    for (QWidget *entry : std::as_const(categorymap)) {
        auto *button = qobject_cast<QPushButton *>(entry);
        if (!button)
            button = entry->findChild<QPushButton *>();
        QFont font = button->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        button->setFont(font);
    }

    ui->yinyuegroup->hide();
    ui->gushigroup->hide();
    ui->youxigroup->hide();
    ui->audiogroup->hide();

    QByteArray channel, version;
    if (readtrailer(&channel, &version))
        ui->version->setText(tr("软件版本：") + QString::fromLocal8Bit(trailertext(version)));
    else
        ui->version->clear();

    userlibrary::createuserdb();
    catalogue::loaddirectory(catalogue);
}

Widget::~Widget()
{
    if (mainwindow == this)
        mainwindow = nullptr;
    delete ui;
}

void Widget::playlocalfile(const QString &path)
{
    qInfo().noquote() << "playing local file" << path;
    emit localfilerequested(path);
    // The progress thread follows the movie from here.
    movieloadedevent.set();
}

void Widget::receivehandoff(const QByteArray &argument)
{
    // Out of the tray or the task bar and in front of everything, once.
    showMaximized();
    showNormal();
    raise();
    activateWindow();
    playlocalfile(QString::fromLocal8Bit(argument));
}

void Widget::startupupdate()
{
}

QString Widget::toolstyle(const QString &toolkey, bool selected)
{
    QString picture;
    for (const auto &row : toolpictures) {
        if (toolkey == QLatin1String(row[0]))
            picture = QLatin1String(row[1]);
    }
    const QString image = "background-image: url(:/res/toolbutton/" + picture + ".png);\n";
    if (selected)
        return "QPushButton{\n" + image + "background-position:right;\nborder:none;\n}";
    return "QPushButton{\n" + image + "border:none;\n}\n"
           "QPushButton:hover{\n" + image + "background-position:right;\nborder:none;\n}";
}

void Widget::clearcategorymarks()
{
    for (QWidget *entry : std::as_const(categorymap))
        entry->setStyleSheet(QString());
}

void Widget::resettoolbuttons()
{
    for (auto it = toolmap.cbegin(); it != toolmap.cend(); ++it)
        it.value()->setStyleSheet(toolstyle(it.key(), false));
}

void Widget::opengroup(QWidget *group)
{
    struct head {
        QWidget *group;
        QPushButton *button;
        const char *collapsed;
        const char *expanded;
    };
    const head heads[] = {
        {ui->yinyuegroup, ui->yinyue, ":res/listicon/1.41.png", ":res/listicon/1.42.png"},
        {ui->gushigroup, ui->gushi, ":res/listicon/1.51.png", ":res/listicon/1.52.png"},
        {ui->youxigroup, ui->youxi, ":res/listicon/1.61.png", ":res/listicon/1.62.png"},
        {ui->audiogroup, ui->yinpin, ":res/listicon/1.41.png", ":res/listicon/1.42.png"},
    };

    // The open group stays open: its head never collapses it.
    if (group->isVisibleTo(this))
        return;
    for (const head &h : heads) {
        const bool own = h.group == group;
        h.group->setVisible(own);
        h.button->setIcon(QIcon(QString::fromLatin1(own ? h.expanded : h.collapsed)));
    }
}

void Widget::on_yinyue_clicked()
{
    opengroup(ui->yinyuegroup);
}

void Widget::on_gushi_clicked()
{
    opengroup(ui->gushigroup);
}

void Widget::on_youxi_clicked()
{
    opengroup(ui->youxigroup);
}

void Widget::on_yinpin_clicked()
{
    opengroup(ui->audiogroup);
}

void Widget::on_min_clicked()
{
    showMinimized();
}

void Widget::on_max_clicked()
{
    // The close button. The last window closing ends the program.
    close();
}

void Widget::paintEvent(QPaintEvent *)
{
    // The rounded mask cuts off the four corners of the frameless window.
    // Only a new size needs a new one.
    if (masksize != size()) {
        QBitmap shape(size());
        shape.fill(Qt::color0);
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawRoundedRect(shape.rect(), 5, 5, Qt::AbsoluteSize);
        painter.end();
        setMask(shape);
        masksize = size();
    }

    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect(), 5, 5, Qt::AbsoluteSize);
}
