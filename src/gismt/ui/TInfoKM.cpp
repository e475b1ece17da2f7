#include "gismt/ui/TInfoKM.h"

#include "codes/Barcode.h"
#include "codes/CodeRules.h"
#include "codes/ui/SymbolLabel.h"
#include "core/AtomicFile.h"
#include "core/Cp1251.h"
#include "platform/Dialogs.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QColor inkColour(gismt::Ink ink)
{
    switch (ink) {
    case gismt::Ink::Red:
        return Qt::red;
    case gismt::Ink::Green:
        return QColor(0, 128, 0);
    case gismt::Ink::Maroon:
        return QColor(128, 0, 0);
    default:
        return Qt::black;
    }
}

} // namespace

TInfoKM::TInfoKM(Dialogs& dialogs, QWidget* parent) : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("InfoKM"));
    setWindowTitle(QStringLiteral("Информация о коде маркировки"));
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    RichEdit1->setFont(mono);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    BarCode1 = new QLabel(this);
    BarCode1->setObjectName(QStringLiteral("BarCode1"));
    edEAN = new QLineEdit(this);
    edEAN->setObjectName(QStringLiteral("edEAN"));
    edEAN->setReadOnly(true);
    edEAN->setAlignment(Qt::AlignCenter);
    connect(edEAN, &QLineEdit::textChanged, this, [this](const QString& digits) {
        // Under the bars the number they carry: the check digit is the symbol's own.
        const QString first12 = digits.left(12);
        const bool whole = first12.size() == 12 && codes::isDigits(first12);
        showLinear(BarCode1, barcode::ean13(digits),
                   whole ? first12 + QString::number(codes::ean13CheckDigit(first12)) : digits, 2, 60);
    });

    auto* print = new QPushButton(QStringLiteral("Распечатать"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    connect(print, &QPushButton::clicked, this, [this] {
        if (this->print)
            this->print(*this);
    });
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    connect(save, &QPushButton::clicked, this, &TInfoKM::SaveClick);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* side = new QVBoxLayout;
    side->addWidget(Image1);
    side->addWidget(BarCode1);
    side->addWidget(edEAN);
    side->addStretch();
    side->addWidget(print);
    side->addWidget(save);
    side->addWidget(close);
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(RichEdit1, 1);
    lay->addLayout(side);
    resize(1100, 700);
}

void TInfoKM::clearText()
{
    RichEdit1->clear();
}

void TInfoKM::addLines(const gismt::InfoLines& lines)
{
    QTextCursor c(RichEdit1->document());
    c.movePosition(QTextCursor::End);
    const bool empty = RichEdit1->document()->isEmpty();
    bool first = empty;
    for (const gismt::InfoLine& l : lines) {
        if (!first)
            c.insertBlock();
        first = false;
        QTextCharFormat f;
        f.setForeground(inkColour(l.ink));
        c.insertText(l.text, f);
    }
}

QString TInfoKM::text() const
{
    return RichEdit1->toPlainText();
}

QList<QPair<QString, QColor>> TInfoKM::coloured() const
{
    QList<QPair<QString, QColor>> out;
    for (QTextBlock b = RichEdit1->document()->begin(); b.isValid(); b = b.next()) {
        QColor colour = Qt::black;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            colour = it.fragment().charFormat().foreground().color();
            break;
        }
        out.append({b.text(), colour});
    }
    return out;
}

void TInfoKM::setEan(const QString& ean)
{
    edEAN->setText(ean);
}

QString TInfoKM::ean() const
{
    return edEAN->text();
}

void TInfoKM::setDataMatrix(const QString& data)
{
    m_data = data;
    showSymbol(Image1, barcode::dataMatrix(data), 4, 1);
}

void TInfoKM::showScanned(const gismt::ScannedInfo& info)
{
    setWindowTitle(QStringLiteral("Информация о коде маркировки в ГИС МТ и ГС1"));
    clearText();
    addLines(info.lines);
    if (!info.ean.isEmpty())
        setEan(info.ean);
    showInfo();
}

void TInfoKM::showInfo()
{
    if (showModal)
        showModal(*this);
    else
        exec();
}

void TInfoKM::SaveClick()
{
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt");
    const QString name = m_dialogs.saveFile(fileDialog);
    if (name.isEmpty())
        return;
    const QString path = name + QStringLiteral(".txt");
    if (!writeFileAtomically(path, cp1251::encode(text().replace(QLatin1Char('\n'), QLatin1String("\r\n"))))
             .ok) {
        m_dialogs.error(QStringLiteral("Ошибка создания файла"));
        return;
    }
    m_dialogs.info(QStringLiteral("Информация успешно записана в файл  ") + path);
}
