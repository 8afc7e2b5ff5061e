#include "session/bodyform.h"

#include <QPlainTextEdit>
#include <QPushButton>

BodyForm::BodyForm(QWidget* parent)
    : QDialog(parent)
    , bodyText_(new QPlainTextEdit(this))
    , command1_(new QPushButton(QStringLiteral("&OK"), this)) {
    setObjectName(QStringLiteral("BodyForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(594, 384);

    bodyText_->setObjectName(QStringLiteral("BodyText"));
    bodyText_->setGeometry(8, 8, 577, 333);
    bodyText_->setReadOnly(true);
    bodyText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    bodyText_->setPlainText(QStringLiteral("( - leer - )\r\n"));

    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(256, 352, 81, 25);
    command1_->setAutoDefault(false);
    connect(command1_, &QPushButton::clicked, this, &QDialog::close);
}

void BodyForm::setBodyText(const QString& text) {
    bodyText_->setPlainText(text);
}

QString BodyForm::bodyText() const {
    return bodyText_->toPlainText();
}
