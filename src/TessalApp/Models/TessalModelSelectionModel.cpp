#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

TessalModelSelectionModel::TessalModelSelectionModel(QObject* parent) : QObject(parent) {}

void TessalModelSelectionModel::prepareActiveConnection(KeyReader, std::function<bool()>, std::function<void()> done)
{
    done();
}

void TessalModelSelectionModel::startPeriodicRefresh(std::function<void()>) {}

void TessalModelSelectionModel::stop() { stopped_ = true; }

}  // namespace tessal
