#pragma once

// The state of one hand-off sheet: the destination being chosen (project, source folder,
// chat), the request, the enabling rule, the reactions to a changed choice, and the
// submission that hands the chat off and may start the request. Created by the view for
// one presentation (TessalHandoffModel::makeChatHandoffSheet); every row it lists is
// plain text.
// Main thread.

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Handoff/TessalChatHandoffRecords.h"

namespace tessal {

class TessalHandoffModel;

class TessalChatHandoffSheetState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasProjects READ hasProjects NOTIFY changed)
    // Rows are {value, title}; the index is the current row (-1: none).
    Q_PROPERTY(QVariantList projectRows READ projectRows NOTIFY changed)
    Q_PROPERTY(int projectIndex READ projectIndex NOTIFY changed)
    Q_PROPERTY(QVariantList folderRows READ folderRows NOTIFY changed)
    Q_PROPERTY(int folderIndex READ folderIndex NOTIFY changed)
    Q_PROPERTY(bool showsFolderPicker READ showsFolderPicker NOTIFY changed)
    Q_PROPERTY(QVariantList chatRows READ chatRows NOTIFY changed)
    Q_PROPERTY(int chatIndex READ chatIndex NOTIFY changed)
    Q_PROPERTY(QString request READ request WRITE setRequest NOTIFY changed)
    Q_PROPERTY(QString requestError READ requestError NOTIFY changed)
    Q_PROPERTY(bool startsImmediately READ startsImmediately WRITE setStartsImmediately NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool showsBusyWarning READ showsBusyWarning NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
public:
    TessalChatHandoffSheetState(TessalHandoffModel* handoff, TessalChatHandoffPresentation presentation,
                                QObject* parent = nullptr);

    const TessalChatHandoffSelection& selection() const { return selection_; }
    // The projects offered: the model's, without the source chat's own project.
    std::vector<std::string> projects() const;
    bool canSubmit() const;

    bool hasProjects() const { return !projects().empty(); }
    QVariantList projectRows() const;
    int projectIndex() const;
    QVariantList folderRows() const;
    int folderIndex() const;
    bool showsFolderPicker() const;
    QVariantList chatRows() const;
    int chatIndex() const;
    QString request() const { return QString::fromStdString(request_); }
    void setRequest(const QString& request);
    QString requestError() const;
    bool startsImmediately() const { return startsImmediately_; }
    void setStartsImmediately(bool starts);
    bool isSaving() const { return isSaving_; }
    // Kept as a shown text, so that it follows the interface language.
    QString error() const { return error_ ? QString::fromStdString(error_->text()) : QString(); }
    bool showsBusyWarning() const;

    // The three selection reactions.
    void selectProject(const std::string& path);
    void selectFolder(const std::string& path);
    void selectChat(const std::optional<Uuid>& id);
    Q_INVOKABLE void chooseProject(int row);
    Q_INVOKABLE void chooseFolder(int row);
    Q_INVOKABLE void chooseChat(int row);
    // Hands the chat off; false when the rule refuses it now. The sheet closes on success.
    Q_INVOKABLE bool submit();

signals:
    void changed();

private:
    void initialize();
    void setError(std::optional<TessalShownText> error);

    QPointer<TessalHandoffModel> model_;
    TessalChatHandoffPresentation presentation_;
    TessalChatHandoffSelection selection_;
    std::string request_;
    bool startsImmediately_ = true;
    bool isSaving_ = false;
    std::optional<TessalShownText> error_;
};

}  // namespace tessal
