#include "model/datemap.h"

namespace {

const TkrDBColumnMap::TXmlNames kDateMapXml = {
    u"DEFAULTDATEMAP",
    {u"ORADATE-FUNC", u"SQLDATE-FUNC", u"PgsDATE-FUNC", u"MysDATE-FUNC", u"DB2DATE-FUNC", u"AZRDATE-FUNC",
     u"HiRDATE-FUNC", u"SfwDATE-FUNC"},
};

} // namespace

TkrDefaultDateMap::TkrDefaultDateMap(TkrModelInstance *AModel)
    : TkrDBColumnMap(AModel, kDateMapXml)
{
    Init();
}
