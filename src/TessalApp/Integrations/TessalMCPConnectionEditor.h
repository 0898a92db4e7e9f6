#pragma once

// The MCP connection editor's state and rules, one per editor window: the form (name,
// transport, endpoint or executable with its arguments, tool access), the JSON mode,
// the credentials and the destination they belong to, and `canSave`. It reads the
// stored credentials on the key worker when it begins and saves through
// MCPConnectionsModel::save. The window is qml/Plugins/MCPConnectionEditorWindow.qml.
//
// Credentials belong to a destination: the trimmed server URL's scheme, host and port,
// or a local command's executable with its whole argument list (a launcher such as
// python3 or npx runs the program its arguments name). When the destination changes the
// credential fields empty; at save time stored values are dropped unless the final
// profile's destination is still the one they were loaded for.
//
// Stored values never reach a property: the fields get masked texts ("••••" values)
// through `credentialTextsReset` until `revealValues`, and the token through
// `tokenLoaded` into the window's masked field. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/MCP/MCPConnectionProfile.h"
#include "TessalCore/MCP/MCPConnectionSecrets.h"

namespace tessal {

class MCPConnectionsModel;
class TessalPluginsPresentation;

class TessalMCPConnectionEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    // 0 Streamable HTTP, 1 local command.
    Q_PROPERTY(int transportIndex READ transportIndex WRITE setTransportIndex NOTIFY changed)
    Q_PROPERTY(QString endpoint READ endpoint WRITE setEndpoint NOTIFY changed)
    Q_PROPERTY(QString command READ command WRITE setCommand NOTIFY changed)
    Q_PROPERTY(QString argumentsText READ argumentsText WRITE setArgumentsText NOTIFY changed)
    // 0 read only, 1 ask before changes.
    Q_PROPERTY(int permissionIndex READ permissionIndex WRITE setPermissionIndex NOTIFY changed)
    Q_PROPERTY(bool jsonMode READ jsonMode NOTIFY changed)
    Q_PROPERTY(QString configurationJSON READ configurationJSON WRITE setConfigurationJSON NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool credentialsLoaded READ credentialsLoaded NOTIFY changed)
    // Stored values are shown as "••••" until `revealValues`.
    Q_PROPERTY(bool valuesMasked READ valuesMasked NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // The executable is a package runner that fetches code at every start.
    Q_PROPERTY(bool showsRunnerWarning READ showsRunnerWarning NOTIFY changed)
public:
    enum Field { headers = 0, queries = 1, environment = 2 };

    explicit TessalMCPConnectionEditor(QObject* parent = nullptr);
    ~TessalMCPConnectionEditor() override;

    // Starts editing `initial` over `connections` and reads its stored credentials.
    void begin(MCPConnectionsModel* connections, MCPConnectionProfile initial);
    // The profile the presentation has open in the editor; false when none.
    Q_INVOKABLE bool beginWith(tessal::TessalPluginsPresentation* presentation);
    // Reads the stored credentials unless they are loaded (again after a failed read).
    Q_INVOKABLE void loadCredentials();

    // The destination credentials are bound to; none for an empty command or a URL
    // without scheme or host.
    static std::optional<std::string> destination(const MCPConnectionProfile& profile);
    // Splits at every line break; empty pieces dropped, the rest kept as written.
    static std::vector<std::string> splitArguments(const QString& text);
    // npx, uvx, bunx, "pipx run", "pnpm dlx" (by the executable's file name).
    static bool isPackageRunner(const std::string& command, const std::vector<std::string>& arguments);

    QString name() const { return QString::fromStdString(profile_.name); }
    void setName(const QString& value);
    int transportIndex() const { return profile_.transport == MCPTransport::stdio ? 1 : 0; }
    void setTransportIndex(int index);
    QString endpoint() const { return QString::fromStdString(profile_.endpoint); }
    void setEndpoint(const QString& value);
    QString command() const { return QString::fromStdString(profile_.command); }
    void setCommand(const QString& value);
    QString argumentsText() const { return argumentsText_; }
    void setArgumentsText(const QString& value);
    int permissionIndex() const { return profile_.permission == MCPPermission::askForWrites ? 1 : 0; }
    void setPermissionIndex(int index);
    bool jsonMode() const { return jsonMode_; }
    Q_INVOKABLE void setJSONMode(bool on);
    QString configurationJSON() const { return configurationJSON_; }
    void setConfigurationJSON(const QString& value);
    QString errorText() const { return error_ ? QString::fromStdString(error_->text()) : QString(); }
    // As it reads now; kept as a shown text, so that it follows the interface language.
    std::optional<std::string> error() const { return error_ ? std::optional(error_->text()) : std::nullopt; }
    bool credentialsLoaded() const { return credentialsLoaded_; }
    bool valuesMasked() const;
    bool saving() const { return saving_; }
    bool canSave() const;
    bool showsRunnerWarning() const;
    const MCPConnectionProfile& profile() const { return profile_; }

    // The fields' texts as the user edits them.
    Q_INVOKABLE void setToken(const QString& token);
    Q_INVOKABLE void setCredentialText(int field, const QString& text);
    // "Show values": the stored values go to the fields.
    Q_INVOKABLE void revealValues();
    Q_INVOKABLE void save();

    // The profile and secrets a save would hand over; throws with the user's message.
    std::pair<MCPConnectionProfile, MCPConnectionSecrets> candidate() const;

signals:
    void changed();
    // New texts for the three credential fields (masked, revealed or emptied).
    void credentialTextsReset(const QString& headers, const QString& queries, const QString& environment);
    // The token field's new text.
    void tokenLoaded(const QString& token);
    // Saved: the window closes.
    void dismissed();

private:
    void profileEdited();
    void clearCredentialsIfDestinationChanged(const MCPConnectionProfile& profile);
    void clearCredentials();
    void setError(std::optional<TessalShownText> error);
    std::map<std::string, std::string> effective(int field) const;
    bool fieldsHoldSomething() const;
    void resetFieldTexts();
    MCPConnectionProfile formProfile() const;

    QPointer<MCPConnectionsModel> connections_;
    MCPConnectionProfile initial_;
    MCPConnectionProfile profile_;
    QString argumentsText_;
    bool jsonMode_ = false;
    QString configurationJSON_;
    std::optional<TessalShownText> error_;
    bool credentialsLoaded_ = false;
    bool loading_ = false;
    bool saving_ = false;
    bool revealed_ = false;
    std::string credentialDestination_;
    // The destination of the stored values (the opened profile's).
    std::optional<std::string> loadedDestination_;
    std::string token_;
    std::string loadedToken_;
    std::array<std::map<std::string, std::string>, 3> stored_;
    std::array<QString, 3> texts_;
    std::array<bool, 3> edited_ = {false, false, false};
};

}  // namespace tessal
