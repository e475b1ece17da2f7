#pragma once
#include <QList>
#include <QString>

#include <optional>

namespace net {

// A small element tree read from an XML answer: enough to follow paths like
// "suggestions/data/name/short_with_opf".
struct XmlNode
{
    QString name;
    QString text; // the element's own character data
    QList<XmlNode> children;

    const XmlNode* child(const QString& name) const;     // the first child of that name
    const XmlNode* find(const QString& slashPath) const; // path below this element
    QString textAt(const QString& slashPath) const;      // empty when the path is absent
};

// The root element, or nothing when the text is not well-formed XML.
std::optional<XmlNode> parseXml(const QString& text);

} // namespace net
