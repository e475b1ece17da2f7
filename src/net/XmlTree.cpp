#include "net/XmlTree.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace net {

const XmlNode* XmlNode::child(const QString& childName) const
{
    for (const XmlNode& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

const XmlNode* XmlNode::find(const QString& slashPath) const
{
    const XmlNode* n = this;
    for (const QString& part : slashPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        n = n->child(part);
        if (!n)
            return nullptr;
    }
    return n;
}

QString XmlNode::textAt(const QString& slashPath) const
{
    const XmlNode* n = find(slashPath);
    return n ? n->text : QString();
}

std::optional<XmlNode> parseXml(const QString& text)
{
    QXmlStreamReader r(text);
    QList<XmlNode> stack;
    std::optional<XmlNode> root;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (root)
                return std::nullopt; // a second root
            stack.append(XmlNode{r.name().toString(), {}, {}});
            break;
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty())
                stack.last().text += r.text();
            break;
        case QXmlStreamReader::EndElement: {
            XmlNode done = stack.takeLast();
            if (stack.isEmpty())
                root = std::move(done);
            else
                stack.last().children.append(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    if (r.hasError() || !root)
        return std::nullopt;
    return root;
}

} // namespace net
