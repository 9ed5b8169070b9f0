// The error alert that the run and the stand-alone start both tell their failures by.
#ifndef ERROR_ALERT_H
#define ERROR_ALERT_H

// The error alert: text under the product's error title, one "OK" button; returns once dismissed.
void error(const char *text);

#endif
