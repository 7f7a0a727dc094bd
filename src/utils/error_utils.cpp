/*
 * Turns a failure into one line of text. The exception_ptr overloads rethrow the pointer to
 * recover the type, then hand a std::exception to the matching reference overload, which prefers
 * the failure's own wording to what().
 */
#include "utils/error_utils.h"

QString describeError(const std::exception& error) {
  // DescribedFailure does not derive from std::exception, so this cast succeeds only for an object
  // that inherits both.
  if (const auto* failure = dynamic_cast<const DescribedFailure*>(&error)) {
    return failure->describe();
  }
  return QString::fromUtf8(error.what());
}

QString describeErrorForUser(const std::exception& error) {
  if (const auto* failure = dynamic_cast<const DescribedFailure*>(&error)) {
    return failure->describeForUser();
  }
  return QString::fromUtf8(error.what());
}

namespace {

template <typename Describe>
QString describeThrown(const std::exception_ptr& error, Describe describe) {
  // Rethrowing a null exception_ptr is undefined behaviour, so null is answered first.
  if (!error) return QStringLiteral("Neznámá chyba");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describe(e);
  } catch (const QString& text) {
    return text;
  } catch (const char* text) {
    return QString::fromUtf8(text);
  } catch (...) {
    // Anything else thrown carries no text of its own.
  }
  return QStringLiteral("Neznámá chyba");
}

}  // namespace

QString describeError(const std::exception_ptr& error) {
  return describeThrown(error, [](const std::exception& e) { return describeError(e); });
}

QString describeErrorForUser(const std::exception_ptr& error) {
  return describeThrown(error, [](const std::exception& e) { return describeErrorForUser(e); });
}
