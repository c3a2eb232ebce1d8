/*
 * Shows the close question. Yes stores quit mode from the radio button; No, the close button and
 * Escape (through the overridden reject()) all store quit mode true and reject.
 */
#include "app/dialogcloseset.h"
#include "ui_dialogcloseset.h"

#include "app/settingsstore.h"
#include "chrome/accessnames.h"
#include "chrome/dialogpaint.h"

dialogcloseset::dialogcloseset(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::dialogcloseset)
{
    ui->setupUi(this);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setFixedSize(350, 160);
    connect(ui->yes, &QPushButton::clicked, this, &dialogcloseset::myaccept);
    connect(ui->no, &QPushButton::clicked, this, &dialogcloseset::myreject);
    connect(ui->close, &QPushButton::clicked, this, &dialogcloseset::myreject);
    setAccessibleName(QStringLiteral("关闭程序"));
    accessnames::titleclose(ui->close);
}

dialogcloseset::~dialogcloseset()
{
    delete ui;
}

void dialogcloseset::myaccept()
{
    writequitmode(ui->radioButton->isChecked());
    accept();
}

void dialogcloseset::myreject()
{
    // Quit mode true makes decideclose() hide the window on later close-button presses.
    writequitmode(true);
    QDialog::reject();
}

void dialogcloseset::reject()
{
    myreject();
}

void dialogcloseset::paintEvent(QPaintEvent *)
{
    paintdialogframe(this);
}
