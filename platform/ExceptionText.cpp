/*
 * Rethrows a stored exception and catches it by type to get its text.
 */
#include "platform/ExceptionText.h"

std::string ExceptionText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "unknown failure";
    }
}
