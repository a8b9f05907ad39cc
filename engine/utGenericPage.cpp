#include "utReadItemThr.h"

void TReadItemThr::ReadGenericPage()
{
}
