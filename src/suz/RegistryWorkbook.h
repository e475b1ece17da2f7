#pragma once
#include "core/AtomicFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// "Сохранить в формате Excel": a list of the GIS MT window's result table as a registry
// workbook (A4 landscape, bold bordered caption row, running numbers left out).
namespace suz {

struct RegistryTable
{
    QStringList captions;
    QList<QStringList> rows;
    QList<int> widths; // pixels; 0 or less: a hidden column
    enum class Kind { Gtins, Orders, Other } kind = Kind::Other;
    bool suzTab = false; // saved from the "  СУЗ  " tab
};

// The name proposed for the file: by tab ("suz", "gis", "edo") and result-table mode
// ("GTIN", "ZAKAZ", "DOKUMENT", "VOUCHER", ...); empty when none is proposed.
QString proposedRegistryName(const QString& tab, const QString& mode, const QString& inn);

WriteResult saveRegistryWorkbook(const RegistryTable& table, const QString& path);

} // namespace suz
