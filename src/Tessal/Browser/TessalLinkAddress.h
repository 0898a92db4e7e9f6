#pragma once

// Where a link goes, shown as the address field shows an address
// (TessalWorkspaceAddress::displayText): the host in its ASCII form, so that a look-alike
// letter or slash in it reads as the punycode it is, and the escapes of hidden, control
// and slash-like characters of the path kept. Every view that shows a link's target (a
// reply's link tool tip, a saved website's tool tip, a proposal's address) shows this text.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace tessal {

class TessalLinkAddress : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LinkAddress)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString shown(const QString& target) const { return shownText(target); }
    // A target that is no address (QUrl cannot read it, and it opens nothing) shows with
    // every character beyond visible ASCII escaped.
    static QString shownText(const QString& target);
};

}  // namespace tessal
