// The data set opened through our engine: the container shared in the global data session.
#pragma once

#include "datafolder.h"

namespace frame {

class EngineDataSetOpener : public DataSetOpener
{
public:
    void open(const QString& dbcFile) override;
    bool isOpen() const override;
    void closeAll() override;
    DataSetConfig readConfig() override;
};

} // namespace frame
