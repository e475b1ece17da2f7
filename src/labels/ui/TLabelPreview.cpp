/*
 * Shows a label run one page at a time in a dialog that deletes itself when closed. The
 * constructor takes its own copies of the layout and the rows and counts the pages once from them.
 * It then builds a bar with the page field, the page count and the print and close buttons, a
 * scrolling picture of the page, and a hidden red line for symbols that could not be encoded. The
 * page field, through `showPage`, turns its 1-based number into the 0-based page that `pageImage`
 * draws. Printing is left entirely to the `print` callback set by the owner.
 */
#include "labels/ui/TLabelPreview.h"

#include "labels/LabelRenderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

TLabelPreview::TLabelPreview(labels::LabelLayout layout, labels::LabelSource source, QWidget* parent)
    : QDialog(parent), m_layout(std::move(layout)), m_source(std::move(source))
{
    setObjectName(QStringLiteral("TLabelPreview"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Counted once: rows added to the source afterwards do not change the pages shown here.
    m_pages = labels::pageCount(m_layout, m_source.count());
    auto* lay = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Страница:"), this));
    sbPage = new QSpinBox(this);
    sbPage->setObjectName(QStringLiteral("sbPage"));
    // With no pages the field still has a valid range of 1..1, and `showPage(0)` then finds page 0
    // out of range and shows an empty picture.
    sbPage->setRange(1, std::max(1, m_pages));
    bar->addWidget(sbPage);
    auto* count = new QLabel(QStringLiteral("из ") + QString::number(m_pages), this);
    count->setObjectName(QStringLiteral("lbPages"));
    bar->addWidget(count);
    bar->addStretch();
    auto* printButton = new QPushButton(QStringLiteral("Печать"), this);
    printButton->setObjectName(QStringLiteral("btnPreviewPrint"));
    bar->addWidget(printButton);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    bar->addWidget(close);
    // Enter in the page field goes to the page; it must not press a button of the dialog.
    printButton->setAutoDefault(false);
    close->setAutoDefault(false);
    lay->addLayout(bar);
    auto* scroll = new QScrollArea(this);
    imgPage = new QLabel(scroll);
    imgPage->setObjectName(QStringLiteral("imgPage"));
    imgPage->setAlignment(Qt::AlignCenter);
    scroll->setWidget(imgPage);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    lay->addWidget(scroll, 1);
    lbUnencodable = new QLabel(this);
    lbUnencodable->setObjectName(QStringLiteral("lbUnencodable"));
    lbUnencodable->setStyleSheet(QStringLiteral("color: red"));
    lbUnencodable->setWordWrap(true);
    lbUnencodable->hide();
    lay->addWidget(lbUnencodable);
    connect(sbPage, qOverload<int>(&QSpinBox::valueChanged), this, [this](int p) { showPage(p - 1); });
    // `valueChanged` is not sent when Enter confirms the same number, so this draws the current
    // page again in that case.
    connect(sbPage, &QSpinBox::editingFinished, this, [this] { showPage(sbPage->value() - 1); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(printButton, &QPushButton::clicked, this, [this] {
        // Without a callback the button does nothing.
        if (!print)
            return;
        const QString error = print(m_layout, m_source, m_pages);
        if (!error.isEmpty())
            QMessageBox::critical(this, QStringLiteral("Ошибка"), error);
    });
    showPage(0);
}

QImage TLabelPreview::pageImage(int page, QStringList* unencodable) const
{
    // Small labels are shown enlarged; a sheet at about screen size.
    const double dpi = m_layout.page.width() > 100 ? 96 : 288;
    return labels::renderPageImage(m_layout, m_source, page, dpi, unencodable);
}

void TLabelPreview::showPage(int page)
{
    lbUnencodable->hide();
    // This catches both a page past the end and a run with no pages; the warning stays hidden.
    if (page < 0 || page >= m_pages) {
        imgPage->clear();
        return;
    }
    QStringList unencodable;
    imgPage->setPixmap(QPixmap::fromImage(pageImage(page, &unencodable)));
    // The report is rebuilt for every page shown, so a warning from an earlier page is never left
    // on screen.
    lbUnencodable->setText(labels::unencodableReport(unencodable));
    lbUnencodable->setVisible(!unencodable.isEmpty());
}
