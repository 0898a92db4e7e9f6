#pragma once

// Whether Tessal is quitting, for every feature that refuses or stops work once the ordered
// shut-down began: a value that turns true once and stays, its signal, and the stop token
// that agent runs check before each model request. Main thread only, except the token.

#include <QObject>
#include <stop_token>

namespace tessal {

class TessalQuitState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool quitting READ isQuitting NOTIFY quitStarted)
public:
    using QObject::QObject;

    bool isQuitting() const { return quitting_; }
    std::stop_token token() const { return stop_.get_token(); }
    // The first call announces `quitStarted`; later calls do nothing.
    void beginQuit();

signals:
    void quitStarted();

private:
    bool quitting_ = false;
    std::stop_source stop_;
};

}  // namespace tessal
