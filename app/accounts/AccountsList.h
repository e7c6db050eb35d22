// The scripts, object events and fields of the accounts and the side panel, as rows of the
// planner's manifest (kept apart so that these lists grow without touching the planner's).
#pragma once

#define APP_ACCOUNTS_SCRIPTS(X)                                                                                        \
    X(sc_close_account)                                                                                                \
    X(sc_clean_accounts)

#define APP_ACCOUNTS_EVENTS(X)

#define APP_ACCOUNTS_VARS(X)
