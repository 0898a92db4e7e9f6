/*
 * Reduces the exception of a failed opening to a refusal kind and an error number, then picks one
 * sentence that names the folder. A refusal decides the sentence in whichever step it arose.
 * Without one the step decides, and the error number counts only in the folder step.
 */
#include "TessalApp/Workspace/TessalProjectOpeningFailure.h"

#include <cerrno>
#include <optional>

#include "Development/Basics/ProjectFolderRefusal.h"
#include "Platform/SafeFile.h"

namespace tessal {
namespace {

using Kind = ProjectFolderRefusal::Kind;
using Step = TessalProjectOpeningStep;

// Holds a refusal with its system code, a SafeFileError's code alone, or neither; the empty form
// leads to the step's general sentence.
struct Caught {
    std::optional<Kind> refusal;
    int fileError = 0;  // the errno of a failed file call
};

// Rethrowing is how the type behind an exception_ptr is found. A null pointer returns early
// because std::rethrow_exception must not be given one.
Caught caught(const std::exception_ptr& failure) {
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const ProjectFolderRefusal& refusal) {
        return {refusal.kind(), refusal.systemCode()};
    } catch (const SafeFileError& error) {
        return {std::nullopt, error.code()};
    } catch (...) {
        return {};
    }
}

TessalShownText sentence(const char* key, const char* fallback, const std::string& folder) {
    return TessalShownText::format(key, fallback, {folder});
}

TessalShownText unreadable(const std::string& folder) {
    return sentence("workspaceFolderUnreadable",
                    "The folder “%@” could not be read. Check that you may open it and that its disk is connected.",
                    folder);
}

TessalShownText notPermitted(const std::string& folder) {
    return sentence("workspaceFolderNotPermitted",
                    "Tessal is not allowed to open the folder “%@”. Check its permissions in the file manager.",
                    folder);
}

bool isPermission(int code) { return code == EACCES || code == EPERM; }

// Permission is tested before the switch because it cuts across two kinds: unopenable with EACCES
// gives the not-allowed sentence, unopenable with ENOENT its own. The other kinds ignore the code,
// and the default 0 is no permission error.
TessalShownText refused(Kind kind, const std::string& folder, int code = 0) {
    // A folder that could not be opened or listed because it is not allowed says so.
    if ((kind == Kind::unopenable || kind == Kind::unreadable) && isPermission(code)) return notPermitted(folder);
    switch (kind) {
        case Kind::notAFolder:
            return sentence("workspaceFolderNotAFolder", "“%@” is a file, not a folder. Choose the project’s folder.",
                            folder);
        case Kind::symbolicLink:
            return sentence("workspaceFolderSymbolicLink",
                            "“%@” is a symbolic link, or leads through one. Choose the folder it points to.", folder);
        case Kind::refusedRoot:
            return sentence("workspaceFolderTooBroad",
                            "The folder “%@” cannot be a project: Tessal opens neither the root, system or home "
                            "folder nor a folder that holds its own files or your credentials. Choose a specific "
                            "project folder.",
                            folder);
        case Kind::unopenable:
            return sentence("workspaceFolderUnopenable",
                            "The folder “%@” could not be opened safely. Check that it is still there, then open it "
                            "again.",
                            folder);
        // Falls to the general sentence after the switch. There is no default case, so a compiler
        // that checks enum coverage can point out a kind added later.
        case Kind::unreadable:
            break;
    }
    return unreadable(folder);
}

TessalShownText fileFailure(int code, const std::string& folder) {
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            return sentence("workspaceFolderMissing",
                            "The folder “%@” no longer exists. It may have been moved, renamed or deleted.", folder);
        case EACCES:
        case EPERM:
            return notPermitted(folder);
        // A path with too many links shares the sentence of a refused link, which needs no code.
        case ELOOP:
            return refused(Kind::symbolicLink, folder);
        case ENAMETOOLONG:
            return sentence("workspaceFolderPathTooLong",
                            "The path of the folder “%@” is too long to open. Move the project to a shorter path.",
                            folder);
        default:
            return unreadable(folder);
    }
}

}  // namespace

TessalShownText projectOpeningFailure(std::exception_ptr failure, std::string folder, TessalProjectOpeningStep step) {
    const auto what = caught(failure);
    // This comes before the step: a refusal raised while the records were opened still gets the
    // folder's sentence, not the one about the change history.
    if (what.refusal) return refused(*what.refusal, folder, what.fileError);
    switch (step) {
        case Step::folder:
            // Zero means that no error number was caught, as with an exception of another type.
            return what.fileError ? fileFailure(what.fileError, folder) : unreadable(folder);
        case Step::listing:
            // A file of the folder that changed while it was listed, or the folder itself.
            return unreadable(folder);
        // A number such as ENOENT is ignored here, since it may concern the kept records; reading
        // it as the folder's would report an existing folder as gone.
        case Step::records:
            break;
    }
    return sentence("workspaceProjectRecordsUnusable",
                    "Tessal could not open the change history it keeps for the project “%@”, so the project was not "
                    "opened. Open it again, or choose another project.",
                    folder);
}

}  // namespace tessal
