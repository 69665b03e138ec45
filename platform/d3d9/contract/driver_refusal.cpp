#include "quenvail/driver_refusal.h"

namespace quenvail {
namespace {

DriverRefusalSink& Sink() {
  static DriverRefusalSink sink;
  return sink;
}

}  // namespace

void SetDriverRefusalSink(DriverRefusalSink sink) { Sink() = std::move(sink); }

void ReportDriverRefusal(const DriverRefusal& refusal) {
  if (Sink()) Sink()(refusal);
}

}  // namespace quenvail
