// Local time stamps and the value-to-text formatters of the middleware.
#pragma once

#include <ctime>

#include "middleware/util/gut_string.h"

// The local time as the log sees it. Tests may install their own source.
using GUtLocalTimeFn = std::tm (*)();
void GUtSetLocalTimeSource(GUtLocalTimeFn fn);
std::tm GUtLocalTime();

// "year-month-day hour:minute:second", decimal without leading zeros.
// Replaces out, or appends to it when append is non-zero.
void GUtTimeStamp(GUtString& out, int append);

class GUtFormatter {
  public:
    virtual ~GUtFormatter() = default;
    virtual GUtString Text() const = 0;
};

class GUtIntFormatter : public GUtFormatter {
  public:
    explicit GUtIntFormatter(int v) : value_(v) {}
    GUtString Text() const override;

  private:
    int value_;
};

class GUtFloatFormatter : public GUtFormatter {
  public:
    explicit GUtFloatFormatter(float v) : value_(v) {}
    GUtString Text() const override;

  private:
    float value_;
};
