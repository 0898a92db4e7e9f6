/*
 * Looks up the entry function of five engines in the module file that each engine's header names,
 * and checks that every lookup gives an address. A second test provokes the two failures, a module
 * that does not exist and a function that a real module lacks, and checks that each throws a
 * LoadError naming what was missing.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Platform/EngineModule.h"
#include "Platform/ImageDecodingEngine.h"
#include "Platform/PdfEngine.h"
#include "Platform/SpeechRecognitionEngine.h"
#include "Platform/SpeechSynthesisEngine.h"
#include "Platform/TextRecognitionEngine.h"

namespace tessal {
namespace {

TEST(EngineModule, FindsEachEngineBesideTheProgram) {
    const std::pair<const char*, const char*> engines[] = {
        {pdf_engine::moduleFile, pdf_engine::openFunction},
        {text_recognition_engine::moduleFile, text_recognition_engine::makeFunction},
        {speech_recognition_engine::moduleFile, speech_recognition_engine::openFunction},
        {speech_synthesis_engine::moduleFile, speech_synthesis_engine::startFunction},
        {image_decoding_engine::moduleFile, image_decoding_engine::decodeFunction},
    };
    // EXPECT, not ASSERT, so one engine that fails does not hide the ones after it; the streamed
    // file name tells which it was.
    for (const auto& [file, function] : engines) EXPECT_NE(engine_module::function(file, function), nullptr) << file;
}

TEST(EngineModule, AMissingModuleOrFunctionIsAnErrorThatNamesIt) {
    try {
        engine_module::function("libtessal_missing.so", "open");
        FAIL() << "a missing module loaded";
    } catch (const engine_module::LoadError& error) {
        EXPECT_NE(std::string(error.what()).find("lib/tessal/libtessal_missing.so"), std::string::npos) << error.what();
    }
    try {
        // The first test finds this module, so the error here comes from the function's name.
        engine_module::function(pdf_engine::moduleFile, "no_such_function");
        FAIL() << "a missing function was found";
    } catch (const engine_module::LoadError& error) {
        EXPECT_NE(std::string(error.what()).find("no_such_function"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tessal
