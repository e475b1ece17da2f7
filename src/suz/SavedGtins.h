#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace gismt {
class GisSession;
}

// The participant's published cards ("Запросить опубликованные карточки") and their saved list
// "Gtin_<group>_<INN>.txt" beside the program, shown on the "  СУЗ  " tab as the GTINs to order.
namespace suz {

inline constexpr int kSavedGtinColumns = 21;
extern const QStringList kSavedGtinCaptions;

QString savedGtinsPath(const QString& programDir, const QString& group, const QString& inn);

// The saved list's data rows (its caption row left out), each padded to 21 columns, with
// "&quot;" and the typographic quote shown as a double quote; empty when the file is absent or
// holds no data row.
QList<QStringList> readSavedGtins(const QString& path);
// The caption row and the rows, ";"-separated, every field quoted, Windows-1251, CR LF;
// a double quote inside a name or brand is written as "&quot;". Written atomically.
bool writeSavedGtins(const QString& path, const QList<QStringList>& rows);

struct PublishedCards
{
    QList<QStringList> rows; // numbered from 1, 17 fields each
    QString error;           // for lbErr (and a box where the program shows one)
    bool shownInBox = false; // the error went to a box as well
    bool stopped = false;    // the user cancelled or nothing was published
};
// The published cards of the session's product group: their GTINs page by page, then their
// descriptions in blocks of 1000. groupName is the group's caption for the "none" message.
PublishedCards requestPublishedCards(gismt::GisSession& session, const QString& groupName);

} // namespace suz
