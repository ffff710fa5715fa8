#pragma once
#include "common/AppError.h"

namespace data {

// Every failure of the table layer. The message is German and names the
// table, index or field; the application's error box shows it as it is.
class DatabaseError : public AppError {
public:
    using AppError::AppError;
};

} // namespace data
