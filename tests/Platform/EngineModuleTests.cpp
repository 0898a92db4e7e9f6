#include <gtest/gtest.h>

#include <string>

#include "Platform/EngineModule.h"
#include "Platform/PdfEngine.h"
#include "Platform/TextRecognitionEngine.h"

namespace tessal {
namespace {

TEST(EngineModule, FindsEachEngineBesideTheProgram) {
    EXPECT_NE(engine_module::function(pdf_engine::moduleFile, pdf_engine::openFunction), nullptr);
    EXPECT_NE(engine_module::function(text_recognition_engine::moduleFile, text_recognition_engine::makeFunction),
              nullptr);
}

TEST(EngineModule, AMissingModuleOrFunctionIsAnErrorThatNamesIt) {
    try {
        engine_module::function("libtessal_missing.so", "open");
        FAIL() << "a missing module loaded";
    } catch (const engine_module::LoadError& error) {
        EXPECT_NE(std::string(error.what()).find("lib/tessal/libtessal_missing.so"), std::string::npos) << error.what();
    }
    try {
        engine_module::function(pdf_engine::moduleFile, "no_such_function");
        FAIL() << "a missing function was found";
    } catch (const engine_module::LoadError& error) {
        EXPECT_NE(std::string(error.what()).find("no_such_function"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tessal
