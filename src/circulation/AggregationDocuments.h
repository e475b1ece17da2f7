#pragma once
#include "circulation/PackTable.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class CodeTable;

// The three documents of the packing tab: aggregation (items into packs), transformation
// (items added to or taken from a pack) and disaggregation (a pack dissolved), as request
// bodies and as upload files, with the checks made before either.
namespace circulation {

enum class PackDocument { Aggregation = 0, Transformation = 1, Disaggregation = 2 };

// The single pack field before sending: the message, or empty with *code the value to send
// (for the SSCC kind 18 digits completed with "00").
QString singlePackProblem(PackKind kind, const QString& field, QString* code);
// The first pack of a multi-pack table whose length does not suit the kind: the message, or
// empty; *row the failing row (0-based).
QString multiPackProblem(PackKind kind, const CodeTable& table, int* row);
// Transformation: the chosen pack before the file or the send; `send` asks the send's own
// stricter rule (exactly 18 characters).
QString transformationPackProblem(const QString& pack, bool send);
QString disaggregationPackProblem(const QString& pack);

// AGGREGATION: participantId and one unit per pack. Every value fully escaped.
QByteArray aggregationBody(const QString& inn, const QVector<Pack>& packs);
// REAGGREGATION_DOCUMENT with every CR, LF and blank removed.
QByteArray reaggregationBody(const QString& inn, bool adding, const QStringList& codes, const QString& pack);
// DISAGGREGATION_DOCUMENT with CR removed.
QByteArray disaggregationBody(const QString& inn, const QString& pack);

// Upload files, lines ending in CR LF.
QByteArray aggregationXml(const QString& inn, const QVector<Pack>& packs);
QByteArray transformationXml(const QString& inn, bool adding, const QStringList& codes, const QString& pack);
QByteArray disaggregationXml(const QString& inn, const QString& pack);

} // namespace circulation
