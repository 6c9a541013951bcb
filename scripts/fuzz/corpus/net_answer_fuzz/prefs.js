user_pref("network.proxy.http", "proxy.lan");
user_pref("network.proxy.http_port", 3128);
