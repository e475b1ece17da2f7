#pragma once
#include "labels/LabelLayout.h"
#include "labels/LabelSource.h"

#include <QDialog>

#include <functional>

class QLabel;
class QSpinBox;

// The preview of a label run: one page at a time, drawn by the same renderer as the print.
class TLabelPreview : public QDialog
{
    Q_OBJECT
public:
    TLabelPreview(labels::LabelLayout layout, labels::LabelSource source, QWidget* parent = nullptr);

    int pageCount() const { return m_pages; }
    // 0-based, at screen size; symbols that could not be built are added to `unencodable`.
    QImage pageImage(int page, QStringList* unencodable = nullptr) const;
    // "Печать": prints the whole run; returns an error text, empty on success.
    std::function<QString(const labels::LabelLayout&, const labels::LabelSource&, int pages)> print;

private:
    void showPage(int page);

    labels::LabelLayout m_layout;
    labels::LabelSource m_source;
    int m_pages;
    QSpinBox* sbPage;
    QLabel* imgPage;
    QLabel* lbUnencodable; // what the shown page could not encode
};
