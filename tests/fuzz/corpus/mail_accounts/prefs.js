user_pref("mail.identity.id1.useremail", "me@example.org");
user_pref("mail.identity.id1.smtpServer", "smtp1");
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.accountmanager.defaultaccount", "account1");
user_pref("mail.smtpserver.smtp1.hostname", "smtp.example.org");
user_pref("mail.smtpserver.smtp1.port", 465);
user_pref("mail.smtpserver.smtp1.try_ssl", 3);
