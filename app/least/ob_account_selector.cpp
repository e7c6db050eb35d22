// Least form of the account selector (until the accounts are built): a record the general
// layout places, with its menu closed and no menu widgets.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_account_selector, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 0;
    M(s, v::h) = G(v::height_mid);
    M(s, v::dropdown_w) = 0;
    M(s, v::dropdown) = false;
    M(s, v::switch_user_id) = -4;
    M(s, v::sign_out_id) = -4;
    M(s, v::edit_account_name_id) = -4;
    M(s, v::account_name_text_id) = -4;
}
