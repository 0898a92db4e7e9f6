#pragma once

// What the workspace address bar needs of the window's tabs presentation: the error line
// (the presentation's address error, else the tabs' own message), which tab is selected
// and whether it is a new, empty one, submitting typed text, and opening the shown page
// in the user's default browser, which is the one way a page ever leaves the tabs.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>

namespace tessal {

class TessalWorkspaceTabsPresentation;

class TessalWorkspaceAddressBarState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WorkspaceAddressBarState)
    // The window's TessalWorkspaceTabsPresentation.
    Q_PROPERTY(QObject* presentation READ presentationObject WRITE setPresentation NOTIFY presentationChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString selectedTabID READ selectedTabID NOTIFY selectionChanged)
    Q_PROPERTY(bool isHomeTab READ isHomeTab NOTIFY selectionChanged)
public:
    using QObject::QObject;

    QObject* presentationObject() const;
    void setPresentation(QObject* presentation);
    QString errorText() const;
    QString selectedTabID() const;
    bool isHomeTab() const;

    // Resolves and opens `text` through the presentation; false (with its message) when
    // it does not resolve or the tabs refuse. The selected tab's shown address, unedited,
    // opens that tab's address.
    Q_INVOKABLE bool submit(const QString& text);
    // Hands `address` to the default browser when it is an allowed website; a refusal by
    // the desktop sets "Could not open this item." as the address error.
    Q_INVOKABLE bool openExternally(const QString& address);

signals:
    void presentationChanged();
    void errorTextChanged();
    void selectionChanged();

private:
    QPointer<TessalWorkspaceTabsPresentation> presentation_;
};

}  // namespace tessal
