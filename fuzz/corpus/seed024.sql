Create or Replace View OPEN_ORDERS(ID,TOTAL) AS select id,total from orders where closed=0
