// BAlert: a modal question with up to three buttons.
#ifndef _ALERT_H
#define _ALERT_H

#include <Window.h>

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

enum button_width { B_WIDTH_AS_USUAL = 0, B_WIDTH_FIXED, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };

class BAlert : public BWindow
{
	B_STANDIN_ALLOCATION(BAlert)

public:
	BAlert(const char *title, const char *text, const char *button0, const char *button1 = NULL,
	       const char *button2 = NULL, button_width width = B_WIDTH_AS_USUAL,
	       alert_type type = B_INFO_ALERT);
	virtual ~BAlert() B_STANDIN_OVERRIDE;

	// Blocks until a button is chosen, deletes the alert and returns the button's 0-based index.
	int32 Go();

private:
	struct be_alert_private;
	be_alert_private *fAlert;
};

#endif
