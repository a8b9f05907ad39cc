#include "utReadItemThr.h"

void TReadItemThr::ReadItemPage()
{
}

void TReadItemThr::CollectMainPictures(const std::string&)
{
}

void TReadItemThr::CollectDescPictures(const std::string&)
{
}
