// XML code documents: UPD and GIS MT documents.
#include "codes/CodeImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    codes::importXml(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
