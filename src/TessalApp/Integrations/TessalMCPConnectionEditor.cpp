#include "TessalApp/Integrations/TessalMCPConnectionEditor.h"

#include <filesystem>

#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/TessalMCPConnectionJSON.h"
#include "TessalApp/Integrations/TessalPluginsPresentation.h"
#include "TessalCore/MCP/MCPEndpoint.h"

namespace tessal {

namespace {

std::string editorText(std::string_view key, std::string_view fallback) { return TessalAppText::string(key, fallback); }

std::string invalidJSONText() {
    return editorText("pluginsEditorInvalidJSON",
                      "Check the JSON syntax. Credential fields must be JSON objects with text values.");
}

std::string lowercased(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

QString joined(const std::vector<std::string>& arguments) {
    QStringList lines;
    for (const auto& argument : arguments) lines.push_back(QString::fromStdString(argument));
    return lines.join(QLatin1Char('\n'));
}

QString masked(const std::map<std::string, std::string>& values) {
    std::map<std::string, std::string> names;
    for (const auto& [name, value] : values) names[name] = "••••";
    return QString::fromStdString(TessalMCPCredentialJSON::encoded(names));
}

QString rendered(const std::map<std::string, std::string>& values) {
    return QString::fromStdString(TessalMCPCredentialJSON::encoded(values));
}

}  // namespace

TessalMCPConnectionEditor::TessalMCPConnectionEditor(QObject* parent) : QObject(parent) {
    texts_.fill(QStringLiteral("{}"));
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (error_) emit changed();
    });
}

TessalMCPConnectionEditor::~TessalMCPConnectionEditor() = default;

void TessalMCPConnectionEditor::begin(MCPConnectionsModel* connections, MCPConnectionProfile initial) {
    if (connections_) disconnect(connections_, nullptr, this, nullptr);
    connections_ = connections;
    if (connections_) {
        connect(connections_, &MCPConnectionsModel::statusesChanged, this, &TessalMCPConnectionEditor::changed);
        connect(connections_, &MCPConnectionsModel::canManageChanged, this, &TessalMCPConnectionEditor::changed);
    }
    initial_ = initial;
    profile_ = std::move(initial);
    argumentsText_ = joined(profile_.arguments);
    loadedDestination_ = destination(initial_);
    credentialDestination_ = loadedDestination_.value_or("");
    emit changed();
    loadCredentials();
}

bool TessalMCPConnectionEditor::beginWith(TessalPluginsPresentation* presentation) {
    if (!presentation || !presentation->editingProfile() || !presentation->connections()) return false;
    begin(presentation->connections(), *presentation->editingProfile());
    return true;
}

void TessalMCPConnectionEditor::loadCredentials() {
    if (credentialsLoaded_ || loading_ || !connections_) return;
    loading_ = true;
    connections_->loadSecrets(
        initial_.id, [weak = QPointer<TessalMCPConnectionEditor>(this)](
                         std::optional<MCPCredentialStore::Stored> stored, const std::string& failure) {
            if (!weak) return;
            auto& editor = *weak;
            editor.loading_ = false;
            if (!stored) return editor.setError(failure);
            if (stored->broken) {
                // A damaged item must not block the connection for good: saving replaces it.
                editor.setError(
                    TessalShownText::key("pluginsEditorBrokenCredentials",
                                         "The saved credentials of this connection could not be read. Enter them "
                                         "again; saving replaces them."));
            } else {
                const auto& secrets = stored->secrets;
                editor.stored_ = {secrets.headers, secrets.queryParameters, secrets.environment};
                editor.token_ = editor.loadedToken_ = secrets.bearerToken;
            }
            editor.credentialsLoaded_ = true;
            editor.resetFieldTexts();
            emit editor.tokenLoaded(QString::fromStdString(editor.token_));
            emit editor.changed();
        });
}

std::optional<std::string> TessalMCPConnectionEditor::destination(const MCPConnectionProfile& profile) {
    if (profile.transport == MCPTransport::stdio) {
        const std::string command = QString::fromStdString(profile.command).trimmed().toStdString();
        if (command.empty()) return std::nullopt;
        // The whole argument list belongs to it: with a launcher the program is an argument.
        std::string text = "stdio:" + command;
        for (const auto& argument : profile.arguments) text += '\0' + argument;
        return text;
    }
    // Trimmed: a pasted leading space must not make a server lose its destination.
    const auto components = URLComponents::parse(QString::fromStdString(profile.endpoint).trimmed().toStdString());
    if (!components || !components->scheme || !components->host || components->host->empty()) return std::nullopt;
    const std::string scheme = lowercased(*components->scheme);
    const auto port = components->port ? *components->port : (scheme == "https" ? 443 : 80);
    return scheme + "://" + lowercased(*components->host) + ":" + std::to_string(port);
}

std::vector<std::string> TessalMCPConnectionEditor::splitArguments(const QString& text) {
    std::vector<std::string> arguments;
    QString piece;
    auto flush = [&] {
        if (!piece.isEmpty()) arguments.push_back(piece.toStdString());
        piece.clear();
    };
    for (const QChar c : text) {
        if (c == QChar(0x0A) || c == QChar(0x0D) || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) ||
            c == QChar(0x2028) || c == QChar(0x2029))
            flush();
        else
            piece += c;
    }
    flush();
    return arguments;
}

bool TessalMCPConnectionEditor::isPackageRunner(const std::string& command, const std::vector<std::string>& arguments) {
    const std::string name =
        std::filesystem::path(QString::fromStdString(command).trimmed().toStdString()).filename().string();
    if (name == "npx" || name == "uvx" || name == "bunx") return true;
    if (arguments.empty()) return false;
    return (name == "pipx" && arguments.front() == "run") || (name == "pnpm" && arguments.front() == "dlx");
}

MCPConnectionProfile TessalMCPConnectionEditor::formProfile() const {
    MCPConnectionProfile profile = profile_;
    profile.arguments = splitArguments(argumentsText_);
    return profile;
}

void TessalMCPConnectionEditor::profileEdited() {
    clearCredentialsIfDestinationChanged(formProfile());
    emit changed();
}

void TessalMCPConnectionEditor::setName(const QString& value) {
    if (name() == value) return;
    profile_.name = value.toStdString();
    emit changed();
}

void TessalMCPConnectionEditor::setTransportIndex(int index) {
    const auto transport = index == 1 ? MCPTransport::stdio : MCPTransport::http;
    if (profile_.transport == transport) return;
    profile_.transport = transport;
    profileEdited();
}

void TessalMCPConnectionEditor::setEndpoint(const QString& value) {
    if (endpoint() == value) return;
    profile_.endpoint = value.toStdString();
    profileEdited();
}

void TessalMCPConnectionEditor::setCommand(const QString& value) {
    if (command() == value) return;
    profile_.command = value.toStdString();
    profileEdited();
}

void TessalMCPConnectionEditor::setArgumentsText(const QString& value) {
    if (argumentsText_ == value) return;
    argumentsText_ = value;
    profileEdited();
}

void TessalMCPConnectionEditor::setPermissionIndex(int index) {
    const auto permission = index == 1 ? MCPPermission::askForWrites : MCPPermission::readOnly;
    if (profile_.permission == permission) return;
    profile_.permission = permission;
    emit changed();
}

void TessalMCPConnectionEditor::setConfigurationJSON(const QString& value) {
    if (configurationJSON_ == value) return;
    configurationJSON_ = value;
    if (jsonMode_) {
        try {
            clearCredentialsIfDestinationChanged(
                TessalMCPConnectionJSON::decode(value.toStdString()).profile(initial_.id));
        } catch (const std::exception&) {
            // A document being typed changes nothing until it parses.
        }
    }
    emit changed();
}

void TessalMCPConnectionEditor::setJSONMode(bool on) {
    if (on == jsonMode_) return;
    if (on) {
        profile_.arguments = splitArguments(argumentsText_);
        try {
            configurationJSON_ = QString::fromStdString(TessalMCPConnectionJSON(profile_).encoded());
        } catch (const std::exception&) {
            setError(TessalShownText::key("pluginsEditorUnavailableJSON", "The configuration could not be displayed."));
        }
        jsonMode_ = true;
        emit changed();
        return;
    }
    MCPConnectionProfile parsed;
    try {
        parsed = TessalMCPConnectionJSON::decode(configurationJSON_.toStdString()).profile(initial_.id);
    } catch (const std::exception&) {
        return setError(
            TessalShownText::key("pluginsEditorInvalidForm", "Fix the connection JSON before switching to the form."));
    }
    profile_ = parsed;
    argumentsText_ = joined(parsed.arguments);
    clearCredentialsIfDestinationChanged(parsed);
    jsonMode_ = false;
    error_.reset();
    emit changed();
}

void TessalMCPConnectionEditor::setError(std::optional<TessalShownText> error) {
    const bool same = error ? this->error() == error->text() : !error_;
    error_ = std::move(error);
    if (!same) emit changed();
}

std::map<std::string, std::string> TessalMCPConnectionEditor::effective(int field) const {
    if (!edited_[field]) return stored_[field];
    return TessalMCPCredentialJSON::decode(texts_[field].toStdString());
}

bool TessalMCPConnectionEditor::fieldsHoldSomething() const {
    if (!token_.empty()) return true;
    for (int field = 0; field < 3; ++field) {
        try {
            if (!effective(field).empty()) return true;
        } catch (const std::exception&) {
            return true;
        }
    }
    return false;
}

void TessalMCPConnectionEditor::resetFieldTexts() {
    for (int field = 0; field < 3; ++field) {
        texts_[field] = revealed_ ? rendered(stored_[field]) : masked(stored_[field]);
        edited_[field] = false;
    }
    emit credentialTextsReset(texts_[headers], texts_[queries], texts_[environment]);
}

void TessalMCPConnectionEditor::clearCredentials() {
    for (auto& values : stored_) values.clear();
    token_.clear();
    loadedToken_.clear();
    revealed_ = false;
    resetFieldTexts();
    emit tokenLoaded(QString());
}

void TessalMCPConnectionEditor::clearCredentialsIfDestinationChanged(const MCPConnectionProfile& profile) {
    if (!credentialsLoaded_) return;
    const auto target = destination(profile);
    if (!target || *target == credentialDestination_) return;
    const bool heldSomething = fieldsHoldSomething();
    clearCredentials();
    credentialDestination_ = *target;
    if (heldSomething)
        setError(TessalShownText::key(
            "pluginsEditorServerChanged",
            "The server changed. Previous credentials were cleared; enter credentials for this server "
            "below."));
}

void TessalMCPConnectionEditor::setToken(const QString& token) { token_ = token.toStdString(); }

void TessalMCPConnectionEditor::setCredentialText(int field, const QString& text) {
    if (field < 0 || field > 2 || texts_[field] == text) return;
    texts_[field] = text;
    edited_[field] = true;
    emit changed();
}

void TessalMCPConnectionEditor::revealValues() {
    revealed_ = true;
    for (int field = 0; field < 3; ++field)
        if (!edited_[field]) texts_[field] = rendered(stored_[field]);
    emit credentialTextsReset(texts_[headers], texts_[queries], texts_[environment]);
    emit changed();
}

bool TessalMCPConnectionEditor::valuesMasked() const {
    if (revealed_) return false;
    for (int field = 0; field < 3; ++field)
        if (!edited_[field] && !stored_[field].empty()) return true;
    return false;
}

bool TessalMCPConnectionEditor::canSave() const {
    if (!credentialsLoaded_ || saving_ || !connections_ || !connections_->canManage()) return false;
    return connections_->busy().count(initial_.id) == 0;
}

bool TessalMCPConnectionEditor::showsRunnerWarning() const {
    return profile_.transport == MCPTransport::stdio &&
           isPackageRunner(profile_.command, splitArguments(argumentsText_));
}

std::pair<MCPConnectionProfile, MCPConnectionSecrets> TessalMCPConnectionEditor::candidate() const {
    MCPConnectionProfile profile =
        jsonMode_ ? TessalMCPConnectionJSON::decode(configurationJSON_.toStdString()).profile(initial_.id)
                  : formProfile();
    // Stored values go only to the destination they were loaded for.
    const auto target = destination(profile);
    const bool sameDestination = target && loadedDestination_ && *target == *loadedDestination_;
    auto field = [&](int which) {
        if (!edited_[which] && !sameDestination) return std::map<std::string, std::string>{};
        return effective(which);
    };
    MCPConnectionSecrets secrets;
    secrets.queryParameters = field(queries);
    if (profile.transport == MCPTransport::http) {
        auto separated = MCPEndpoint::separateSecrets(profile.endpoint);
        profile.endpoint = separated.endpoint;
        for (auto& [name, value] : separated.queryParameters) secrets.queryParameters[name] = value;
    }
    secrets.headers = field(headers);
    secrets.environment = field(environment);
    secrets.bearerToken = (token_ == loadedToken_ && !sameDestination) ? std::string() : token_;
    return {profile, secrets};
}

void TessalMCPConnectionEditor::save() {
    if (!canSave()) return;
    std::pair<MCPConnectionProfile, MCPConnectionSecrets> prepared;
    try {
        prepared = candidate();
    } catch (const DecodingError&) {
        return setError(TessalShownText::made(invalidJSONText));
    } catch (...) {
        return setError(TessalShownText::sentenceOf(std::current_exception()));
    }
    saving_ = true;
    emit changed();
    connections_->save(prepared.first, prepared.second, [weak = QPointer<TessalMCPConnectionEditor>(this)](bool saved) {
        if (!weak) return;
        weak->saving_ = false;
        if (saved) {
            emit weak->changed();
            emit weak->dismissed();
            return;
        }
        weak->error_ = weak->connections_ ? weak->connections_->shownError() : std::nullopt;
        if (weak->error_ && weak->error_->text().empty()) weak->error_.reset();
        emit weak->changed();
    });
}

}  // namespace tessal
