#include "model/datamap.h"

namespace {

const TkrDBColumnMap::TXmlNames kDataMapXml = {
    u"DATAMAP",
    {u"ORADATA-TYPE", u"SQLDATA-TYPE", u"PgsDATA-TYPE", u"MysDATA-TYPE", u"DB2DATA-TYPE", u"AZRDATA-TYPE",
     u"HiRDATA-TYPE", u"SfwDATA-TYPE"},
};

} // namespace

TkrDataMap::TkrDataMap(TkrModelInstance *AModel)
    : TkrDBColumnMap(AModel, kDataMapXml)
{
    Init();
}
