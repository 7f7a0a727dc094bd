#include "utils/error_utils.h"

QString describeError(const std::exception& error) {
  if (const auto* failure = dynamic_cast<const DescribedFailure*>(&error)) {
    return failure->describe();
  }
  return QString::fromUtf8(error.what());
}

QString describeError(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("Neznámá chyba");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describeError(e);
  } catch (const QString& text) {
    return text;
  } catch (const char* text) {
    return QString::fromUtf8(text);
  } catch (...) {
    // Anything else thrown carries no text of its own.
  }
  return QStringLiteral("Neznámá chyba");
}
