#include "chrome/popupdialog.h"
#include "ui_popupdialog.h"

#include "chrome/dialogpaint.h"

popupdialog::popupdialog(const QString &text, int style, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::popupdialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setFixedSize(350, 160);
    ui->content->setText(text);
    if (style == 1)
        ui->no->hide();
    connect(ui->yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->no, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->close, &QPushButton::clicked, this, &QDialog::reject);
}

popupdialog::~popupdialog()
{
    delete ui;
}

void popupdialog::paintEvent(QPaintEvent *)
{
    paintdialogframe(this);
}
