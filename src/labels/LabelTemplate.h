#pragma once
#include "labels/LabelLayout.h"

#include <QStringList>

// Label template files (*.fr3 in the folder "Шаблоны"): the XML layout form of the usual label
// designers, reduced to what labels use — the page with its size, margins and columns, the
// master-data band as the label's cell, memo texts with [Var] fields, pictures, barcodes,
// lines and frames. Anything else in a file is skipped and named in the warnings.
namespace labels {

struct TemplateResult
{
    bool ok = false;
    LabelLayout layout;
    QString error;        // when not ok: why the file cannot be used
    QStringList warnings; // skipped content
};

TemplateResult readTemplate(const QByteArray& xml, const QString& name);
TemplateResult loadTemplate(const QString& path);
QByteArray templateXml(const LabelLayout& layout);
// Atomic write; returns an error text, empty on success.
QString saveTemplate(const QString& path, const LabelLayout& layout);

} // namespace labels
